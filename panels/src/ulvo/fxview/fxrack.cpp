// The FX view: the rack's tiles in chain order (click to open, lamp or double-click to switch,
// drag onto another tile to move), the open unit's card, the other units switched on, and the
// output and voice card.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/value.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "ui/response.h"
#include "ulvo/fxview/fxview.h"
#include "ulvo/fxview/rack_model.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/views/bound.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
namespace u = dsp::ulvo;

constexpr Rgba TILE_NUMBER = rgb(0x2C, 0x45, 0x4C);
constexpr std::string_view TILE_HINT = "\nClick to open \u00B7 click the lamp or double-click to switch \u00B7 drag to move";

// Copies the view arguments with `r` as the rectangle. The cards draw over v.rect, so this is how
// each one is given its own part of the view.
ViewArgs in(const ViewArgs& v, const ImRect& r) { return ViewArgs{v.host, v.ui, v.state, r, v.track, v.snapshot, v.live}; }

// Draws one tile and applies its gestures in the same pass. `order` is the caller's copy for this
// pass, so a drop sent from here does not shift the tiles still to be drawn.
void tile(const ViewArgs& v, const ImRect& box, const Order& order, size_t k, size_t open, size_t per_row) {
  ui::Ui& ui = v.ui;
  const size_t unit = order[k];
  const bool on = unit_on(v.host, unit);
  const ui::Response r = ui::interact(ui, box, ui.make_id("ulvo_fxtile", v.snapshot.id, unit), ui::CLICK_AND_DRAG);
  ImDrawList* p = ui.painter;
  const std::optional<size_t> dragged = v.state.fx_drag;
  // The tile under the pointer, not the dragged one, shows the ring and takes the drop. The
  // dragged unit's own tile is left out, so letting go over it sends no order.
  if (dragged && *dragged != unit && box.Contains(ImGui::GetIO().MousePos)) {
    ImRect ring = box;
    ring.Expand(2);
    kit::stroke_inside(p, ring, 6, 1.5f, ACCENT);
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) send_order(v, drop_on(order, *dragged, unit));
  }
  if (r.drag_started) v.state.fx_drag = unit;
  const bool is_open = unit == open;
  // The open unit's tint wins over hover, and hover wins over the on and off faces; the outline
  // ignores hover.
  kit::fill(p, box, 5, is_open ? a(ACCENT, 0.13f) : r.hovered ? FACE_HOT : on ? FACE : WELL);
  kit::stroke_inside(p, box, 5, 1, is_open ? a(ACCENT, 0.8f) : on ? EDGE_HOT : LINE);
  const ImVec2 L(box.Min.x + 12, box.Min.y + 13);
  if (on) {
    p->AddCircleFilled(L, 6, theme::to_im(a(ACCENT, 0.14f)));
    p->AddCircleFilled(L, 3.2f, theme::to_im(ACCENT));
  } else {
    p->AddCircle(L, 3.2f, theme::to_im(DIM), 0, 1.2f);
  }
  spaced(ui.cx, p, RIGHT_MIDDLE, std::to_string(k + 1), TILE_NUMBER, ImVec2(box.Max.x - 7, box.Min.y + 13), CAPS_SIZE,
         CAPS_SPACING);
  widgets::text_clipped(ui.cx, p, ImRect(box.Min.x + 8, box.Min.y + 21, box.Max.x - 4, box.Max.y - 2),
                        u::patch::UNIT_NAMES[unit], on ? BRIGHT : DIM, 11.5f);
  // The position of the press is compared, not the pointer's present one, so a click belongs to
  // the lamp if it began there. The target reaches 13 points each way from the lamp's centre, well
  // beyond the drawn disc of radius 6.
  const ImVec2 m = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
  const bool on_lamp = std::fabs(m.x - L.x) <= 13 && std::fabs(m.y - L.y) <= 13;
  const bool double_click = ui::double_clicked(ui, r);
  if (r.clicked) v.state.fx_open = unit;
  // Lamp click and double-click share one condition, so a pass that reports both writes the switch
  // once, as the opposite of the state read at the top.
  if ((r.clicked && on_lamp) || double_click) bound::set(v.host, on_row(unit), on ? 0.0 : 1.0);
  ui::tooltip(ui, r, std::string(UNIT_ABOUT[unit]) + std::string(TILE_HINT));
  // No chevron follows the last unit or the last tile of a row: with 9 per row, k = 8 gives 9 % 9
  // == 0 and is skipped.
  if (k + 1 < UNITS && (k + 1) % per_row != 0) {
    const float mid = box.GetCenter().y;
    const ImVec2 chevron[] = {ImVec2(box.Max.x + 2.5f, mid - 4), ImVec2(box.Max.x + 7, mid), ImVec2(box.Max.x + 2.5f, mid + 4)};
    polyline(p, chevron, on ? a(ACCENT, 0.6f) : TILE_NUMBER, 1.3f);
  }
}

void overview(const ViewArgs& v, const std::vector<size_t>& list) {
  ui::Ui& ui = v.ui;
  const ImRect G = section(ui.cx, ui.painter, v.rect, "", "ALSO ON  \u00B7  IN SIGNAL ORDER", ACCENT);
  // One row per 74 points of height, at least one but no more than the list holds: a height of 200
  // gives 2 rows, and units past them are not drawn.
  const size_t rows = std::min(std::max<size_t>(static_cast<size_t>(std::floor(G.GetHeight() / 74)), 1), list.size());
  // The first 130 points are kept for the name; a width of 600 leaves 470, room for 6 knobs at 78
  // points each.
  const float max_knobs = std::max(std::floor((G.GetWidth() - 130) / 78), 1.0f);
  for (size_t i = 0; i < rows; ++i) {
    const size_t unit = list[i];
    const float y = G.Min.y + 74 * static_cast<float>(i);
    const ui::Response r = ui::interact(ui, ImRect(G.Min.x, y + 6, G.Min.x + 120, y + 28), ui.make_id("ulvo_fxov", unit), ui::CLICK);
    widgets::text(ui.cx, ui.painter, ImVec2(G.Min.x, y + 17), {widgets::Align::Start, widgets::Align::Centre},
                  u::patch::UNIT_NAMES[unit], 13, r.hovered ? PALE : BRIGHT);
    ui::tooltip(ui, r, "Open it above");
    if (r.clicked) v.state.fx_open = unit;
    std::vector<std::pair<size_t, std::string>> knobs;
    // Starts two rows past the unit's on switch and stops before the next unit's rows, so
    // UNIT_OFFSETS needs an entry after the last unit. Only continuous parameters are taken, in
    // row order, until the width is used up.
    for (size_t row = on_row(unit) + 2; row < RACK_BASE + UNIT_OFFSETS[unit + 1]; ++row)
      if (u::kind(row) == u::CONTINUOUS && static_cast<float>(knobs.size()) < max_knobs)
        knobs.emplace_back(row, unit_caption(bound::ref(row).name(), u::patch::UNIT_NAMES[unit]));
    const float n = static_cast<float>(knobs.size());
    // The knob count already fits the width, so the spacing falls below 78 only when there is not
    // even room for one. Three knobs sit at -78, 0 and +78 from the centre.
    const float spacing = std::min((G.GetWidth() - 130) / std::max(n, 1.0f), 78.0f);
    const float centre = (G.Min.x + 130 + G.Max.x) / 2;
    for (size_t j = 0; j < knobs.size(); ++j)
      bound::knob(v, knobs[j].first, ImVec2(centre - spacing * n / 2 + spacing * (static_cast<float>(j) + 0.5f), y + 21), 32,
                  knobs[j].second, ACCENT);
    if (i + 1 < rows) hline(ui.painter, LINE, G.Min.x, G.Max.x, std::trunc(y + 72));
  }
}

void output_card(const ViewArgs& v) {
  using bound::row;
  ui::Ui& ui = v.ui;
  const ImRect O = section(ui.cx, ui.painter, v.rect, "", "OUTPUT AND VOICE", PALE);
  const std::pair<size_t, std::string_view> rows[3][3] = {
      {{row("level_db"), "LEVEL"}, {row("velocity_amp"), "VELOCITY"}, {row("mono_below"), "MONO BELOW"}},
      {{row("glide_ms"), "GLIDE"}, {row("pitch"), "PITCH"}, {row("fine"), "FINE"}},
      {{row("bend_range"), "BEND"}, {row("mpe_bend_range"), "NOTE BEND"}, {row("chaos_rate"), "CHAOS RATE"}}};
  const float h = std::clamp((O.GetHeight() - 40) / 3, 80.0f, 110.0f), w = std::min(O.GetWidth() / 3, 86.0f);
  const float left = O.GetCenter().x - 1.5f * w;
  for (size_t i = 0; i < 3; ++i) {
    const float top = O.Min.y + 2 + static_cast<float>(i) * h;
    // Keeps the bottom 30 points free for the voices line. With a height of 240, h is 80 and the
    // third row would end at 242, past 210, so two rows are drawn.
    if (top + h > O.Max.y - 30) break;
    for (size_t j = 0; j < 3; ++j)
      bound::knob(v, rows[i][j].first, ImVec2(left + w * (static_cast<float>(j) + 0.5f), top + 25), 40, rows[i][j].second, PALE);
  }
  const float y = O.Max.y - 24;
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "VOICES", DIM, ImVec2(O.Min.x, y + 11), CAPS_SIZE, CAPS_SPACING);
  bound::num(v, ImRect(O.Min.x + 54, y, O.Min.x + 98, y + 22), row("voices"));
  // Each latch gets half of what is left after the 108 points of label and number box and a gap of
  // 6: a width of 300 gives 93 each, at 108..201 and 207..300.
  const float b = (O.Max.x - (O.Min.x + 108) - 6) / 2;
  bound::latch(v, ImRect(O.Min.x + 108, y, O.Min.x + 108 + b, y + 22), row("glide_legato"), "LEGATO GLIDE", PALE);
  bound::latch(v, ImRect(O.Min.x + 114 + b, y, O.Min.x + 114 + 2 * b, y + 22), row("soft_clip"), "SOFT CLIP", PALE);
}

}  // namespace

// Reads the chain once, then settles the open unit and the list of others before any layout,
// because the number of others decides how tall the open unit's card is.
void ulvo_fxrack(const ViewArgs& v) {
  const Order order = chain_order(v.host);
  size_t on_count = 0;
  std::optional<size_t> first_on;
  for (size_t unit : order)
    if (unit_on(v.host, unit)) {
      ++on_count;
      if (!first_on) first_on = unit;
    }
  // The unit the user opened stays open even when switched off; without one, the first unit
  // switched on in chain order is shown, and unit 8 when none is on.
  const size_t open = v.state.fx_open.value_or(first_on.value_or(8));
  std::vector<size_t> also;
  for (size_t unit : order)
    if (unit != open && unit_on(v.host, unit)) also.push_back(unit);
  const RackLayout g = rack_layout(v.rect, also.size());
  const std::string subtitle = "EFFECTS  \u00B7  " + std::to_string(on_count) +
                               " ON  \u00B7  THE SIGNAL RUNS LEFT TO RIGHT  \u00B7  DRAG A TILE TO MOVE IT";
  const ImRect I = section(v.ui.cx, v.ui.painter, g.rack, "04", subtitle, ACCENT);
  for (size_t k = 0; k < UNITS; ++k) tile(v, tile_rect(I, g.per_row, k), order, k, open, g.per_row);
  // The open unit must be in the order, because unit_card indexes the order with this position.
  const size_t position = static_cast<size_t>(std::find(order.begin(), order.end(), open) - order.begin());
  unit_card(in(v, g.card), order, position);
  // The layout leaves this rectangle at its empty default when there are no other units or too
  // little height for them.
  if (g.overview.GetWidth() > 0) overview(in(v, g.overview), also);
  output_card(in(v, g.output));
}

}  // namespace plenvor::panels::ulvo
