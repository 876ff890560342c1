// The SYNTH view's effects card: the units switched on as chips in rack order, and the mix knobs
// of the first four that have one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/ulvo/patch.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "text/case.h"
#include "ui/response.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/synth/synth_parts.h"
#include "ulvo/views/bound.h"
#include "ulvo/views/rack_units.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
constexpr widgets::Anchor LEFT_MID{widgets::Align::Start, widgets::Align::Centre};
constexpr widgets::Anchor MIDDLE{widgets::Align::Centre, widgets::Align::Centre};

// The chips, flowing left to right; answers the centre line of the last.
float chips(const ViewArgs& v, const ImRect& inner, const std::vector<size_t>& active) {
  ui::Ui& ui = v.ui;
  float x = inner.Min.x, y = inner.Min.y + 10;
  for (size_t i = 0; i < active.size(); ++i) {
    const std::string_view name = dsp::ulvo::patch::UNIT_NAMES[active[i]];
    const float w = kit::text_width(ui.cx, name, 11.5f) + 18;
    // Wraps only when something already stands on this row; a chip wider than the card stays at
    // the left edge and does not leave an empty row.
    if (x + w > inner.Max.x && x > inner.Min.x) {
      x = inner.Min.x;
      y += 24;
    }
    const ImRect chip(x, y - 10, x + w, y + 10);
    // The id holds the unit's number and not its place in the row, so it stays with the unit when
    // the chain order changes.
    const ui::Response r = ui::interact(ui, chip, ui.make_id("ulvo_fxchip", v.snapshot.id, active[i]), ui::CLICK);
    kit::fill(ui.painter, chip, 10, r.hovered ? FACE_HOT : a(ACCENT, 20.0f / 255));
    kit::stroke_inside(ui.painter, chip, 10, 1, a(ACCENT, 102.0f / 255));
    widgets::text(ui.cx, ui.painter, chip.GetCenter(), MIDDLE, name, 11, BRIGHT);
    ui::tooltip(ui, r, "Open it in the rack");
    if (r.clicked) {
      v.state.fx_open = active[i];
      v.state.view = FX;
    }
    // The chevron sits in the middle of the 14 px gap and stays at the row's end when the next
    // chip wraps.
    if (i + 1 < active.size()) {
      const float cx = chip.Max.x + 7;
      const ImVec2 chevron[] = {ImVec2(cx - 2, y - 3.5f), ImVec2(cx + 1.5f, y), ImVec2(cx - 2, y + 3.5f)};
      polyline(ui.painter, chevron, DIM, 1.3f);
    }
    x = chip.Max.x + 14;
  }
  return y;
}

}  // namespace

// Works downward from what the chips leave free: their last centre line sets y, and the mix knobs
// and closing note appear only if enough height remains below it. With no unit on, two lines of
// advice take their place and the function returns early.
void fx_card(const ViewArgs& v) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const ImRect inner = section(ui.cx, ui.painter, K, "04", "EFFECTS", ACCENT);
  const ui::Response rack = btn(ui, ImRect(K.Max.x - 92, K.Min.y + 4, K.Max.x - 10, K.Min.y + 24),
                                ui.make_id("ulvo_rack", v.snapshot.id), "Rack  \u203A", false);
  ui::tooltip(ui, rack, "Every effect in the rack, its order and controls");
  if (rack.clicked) v.state.view = FX;
  std::vector<size_t> active;
  for (size_t unit : chain_order(v.host))
    if (unit_on(v.host, unit)) active.push_back(unit);
  if (active.empty()) {
    widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x, inner.Min.y + 14), LEFT_MID, "Dry: no effects are on.", 11, TEXT);
    widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x, inner.Min.y + 32), LEFT_MID, "Open the rack to add some.", 11, DIM);
    return;
  }
  const float last = chips(v, inner, active);
  std::vector<std::pair<size_t, std::string>> mixes;
  // Units without a mix row are passed over and do not use up one of the four places; the chain
  // order carries over to the knobs.
  for (size_t unit : active)
    if (const auto mix = mix_row(unit); mix && mixes.size() < 4)
      mixes.emplace_back(*mix, text::to_upper(dsp::ulvo::patch::UNIT_NAMES[unit]));
  const std::string note = std::to_string(UNITS - active.size()) + " more in the rack, off";
  const float y = last + 20;
  // Too little height drops the knobs and the note together; with no mixes at all, the note is
  // still drawn.
  if (mixes.empty() || inner.Max.y - y <= 60) {
    if (mixes.empty())
      widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x, inner.Max.y - 6), LEFT_MID, note, 10.5f, DIM);
    return;
  }
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "MIX", DIM, ImVec2(inner.Min.x, y + 2), CAPS_SIZE, CAPS_SPACING);
  // With 80 px left below y the knob is 36 px; from 72 px down it stays at 28.
  const float size = std::clamp(inner.Max.y - y - 44, 28.0f, 48.0f);
  const float n = static_cast<float>(mixes.size());
  // Cells are size + 46 px wide and centred until the card is too narrow: four at size 36 ask for
  // 328 px, so a 300 px width gives 75 each.
  const float cell = std::min(inner.GetWidth() / n, size + 46), start = inner.GetCenter().x - cell * n / 2;
  for (size_t i = 0; i < mixes.size(); ++i)
    bound::knob(v, mixes[i].first, ImVec2(start + cell * (static_cast<float>(i) + 0.5f), y + 17 + size / 2), size,
                mixes[i].second, ACCENT);
  if (inner.Max.y - (y + 90) > 14)
    widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x, inner.Max.y - 6), LEFT_MID, note, 10.5f, DIM);
}

}  // namespace plenvor::panels::ulvo
