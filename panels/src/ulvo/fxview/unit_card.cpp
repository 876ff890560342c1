// The open unit's card: lamp, name, place in the chain and move buttons; its description; a row
// of switches and choices; a grid of knobs.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/value.h"
#include "kit/buttons.h"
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
constexpr widgets::Anchor LEFT_MID{widgets::Align::Start, widgets::Align::Centre};

// Lays the knobs out in centred rows below the line of switches, whose middle is `y`. The knob
// size follows from the number of rows, so the full list must be known before the call.
void knob_grid(const ViewArgs& v, const ImRect& J, float y, const std::vector<std::pair<size_t, std::string>>& knobs,
               Rgba accent) {
  const size_t n = std::max<size_t>(knobs.size(), 1);
  // One column per 102 points of width, at least one and no more than there are knobs.
  const size_t q = std::min(std::max<size_t>(static_cast<size_t>(std::floor(J.GetWidth() / 102)), 1), n);
  const size_t rows = (n + q - 1) / q;
  const float V = J.Max.y - (y + 24);
  // Each row needs the knob and 46 points more. With V = 300 and two rows, s is capped at 58, c is
  // 104 and the 92 points left over are split into 46 above and below.
  const float s = std::clamp(V / static_cast<float>(rows) - 44, 30.0f, 58.0f), c = s + 46;
  const float o = std::max((V - c * static_cast<float>(rows)) / 2, 0.0f);
  for (size_t i = 0; i < rows; ++i) {
    const float start = y + 24 + o + c * static_cast<float>(i);
    if (start + c > J.Max.y + 8) break;
    // The last row may be shorter and is centred by its own count: 7 knobs in 5 columns give rows
    // of 5 and 2. An empty list gives m = 0 and draws nothing.
    const size_t first = i * q, m = std::min(q, knobs.size() - std::min(first, knobs.size()));
    const float spacing = std::min(J.GetWidth() / static_cast<float>(std::max<size_t>(m, 1)), c);
    const float centre = J.GetCenter().x;
    for (size_t j = 0; j < m; ++j)
      bound::knob(v, knobs[first + j].first,
                  ImVec2(centre - spacing * static_cast<float>(m) / 2 + spacing * (static_cast<float>(j) + 0.5f), start + s / 2 + 5),
                  s, knobs[first + j].second, accent);
  }
}

}  // namespace

// Sends the whole chain by unit name rather than by index or as a single move, so `order` has to
// be complete.
void send_order(const ViewArgs& v, const Order& order) {
  json::Value names = json::Value::array();
  for (size_t unit : order) names.push_back(std::string(u::patch::UNIT_NAMES[unit]));
  v.host.command("synth_patch", json::Value{{"fx_order", std::move(names)}, {"track", std::string(v.track)}});
}

void unit_card(const ViewArgs& v, const Order& order, size_t k) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  // `k` is used unchecked and must be a valid chain position.
  const size_t unit = order[k];
  const bool on = unit_on(v.host, unit);
  const Rgba accent = on ? ACCENT : DIM;
  const ImRect J = section(ui.cx, ui.painter, K, "", "", accent);
  bound::lamp(v, ImRect(K.Min.x + 10, K.Min.y + 8, K.Min.x + 30, K.Min.y + 28), on_row(unit), ACCENT);
  const std::string_view name = u::patch::UNIT_NAMES[unit];
  const ImRect title = widgets::text(ui.cx, ui.painter, ImVec2(K.Min.x + 34, K.Min.y + 18), LEFT_MID, name, 16, on ? BRIGHT : TEXT);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, std::to_string(k + 1) + " OF 17", DIM, ImVec2(title.Max.x + 12, K.Min.y + 19), CAPS_SIZE,
         CAPS_SPACING);
  constexpr std::string_view ARROWS[] = {"\u2039", "\u203A"};
  constexpr std::string_view HINTS[] = {"Earlier in the chain", "Later in the chain"};
  for (int i = 0; i < 2; ++i) {
    const float left = K.Max.x - (i == 0 ? 64.0f : 36.0f);
    const ui::Response r = btn(ui, ImRect(left, K.Min.y + 7, left + 24, K.Min.y + 29), ui.make_id("ulvo_fxmove", i), ARROWS[i], false);
    ui::tooltip(ui, r, HINTS[i]);
    if (r.clicked)
      if (const auto moved = move_unit(order, k, i == 0 ? -1 : 1)) send_order(v, *moved);
  }
  widgets::text(ui.cx, ui.painter, ImVec2(J.Min.x, J.Min.y + 8), LEFT_MID, UNIT_ABOUT[unit], 11, TEXT);
  const float y = J.Min.y + 34;
  float x = J.Min.x;
  std::vector<std::pair<size_t, std::string>> knobs;
  // One pass sorts the parameters by kind: switches and choices are drawn at once from left to
  // right, with x moving on past each, while the rest are collected for the grid.
  for (size_t row = on_row(unit) + 2; row < RACK_BASE + UNIT_OFFSETS[unit + 1]; ++row) {
    std::string caption = unit_caption(bound::ref(row).name(), name);
    const u::Kind kind = u::kind(row);
    if (kind == u::SWITCH) {
      // The width is estimated from the caption's length: 4 characters give 60 points.
      const float w = 6.5f * static_cast<float>(caption.size()) + 34;
      bound::latch(v, ImRect(x, y - 11, x + w, y + 11), row, caption, ACCENT);
      x += w + 10;
    } else if (kind == u::CHOICE) {
      spaced(ui.cx, ui.painter, LEFT_MIDDLE, caption, DIM, ImVec2(x, y), CAPS_SIZE, CAPS_SPACING);
      const float w = kit::text_width(ui.cx, caption, 9);
      // The box starts 14 points after the caption and is 118 wide; moving x on by w + 144 leaves
      // a gap of 12 before the next control.
      bound::drop(v, ImRect(x + w + 14, y - 11, x + w + 132, y + 11), row, BRIGHT);
      x += w + 144;
    } else {
      knobs.emplace_back(row, std::move(caption));
    }
  }
  knob_grid(v, J, y, knobs, accent);
}

}  // namespace plenvor::panels::ulvo
