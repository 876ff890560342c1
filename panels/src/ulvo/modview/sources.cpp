/*
 * Lays out source chips in an even grid and starts the drag that carries one onto a knob. The drag
 * lives in the shared state, where the overlay in matrix.cpp picks it up.
 */
#include "ulvo/modview/sources.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/ulvo/value_names.h"
#include "kit/paint.h"
#include "ui/response.h"
#include "ulvo/style/paint.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo {

using namespace style;

// A chip needs 70 points and a gap of 5. At W = 980, 22 chips could stand 13 across and need 2
// rows; spreading them evenly uses 11 columns of about 84.5 points instead of leaving a ragged
// last row.
ChipGrid chip_grid(float W, size_t n) {
  ChipGrid g;
  g.cols = static_cast<size_t>(std::max(1.0f, std::floor((W + 5) / 75)));
  g.rows = std::max<size_t>((n + g.cols - 1) / g.cols, 1);
  g.used = std::max<size_t>((n + g.rows - 1) / g.rows, 1);
  g.width = (W - 5 * static_cast<float>(g.used - 1)) / static_cast<float>(g.used);
  return g;
}

void ulvo_sources(const ViewArgs& v, std::span<const uint32_t> sources) {
  if (sources.empty()) return;
  const ImRect& R = v.rect;
  const ChipGrid g = chip_grid(R.GetWidth(), sources.size());
  ImDrawList* d = v.ui.painter;
  for (size_t j = 0; j < sources.size(); ++j) {
    const uint32_t s = sources[j];
    const float x = R.Min.x + (g.width + 5) * static_cast<float>(j % g.used);
    const float y = R.Min.y + 29 * static_cast<float>(j / g.used);
    // Chips are placed row by row, so once one falls below the rectangle the rest would too. One
    // point of overhang is allowed.
    if (y + 24 > R.Max.y + 1) break;
    const ImRect chip(x, y, x + g.width, y + 24);
    const ui::Response r = ui::interact(v.ui, chip, v.ui.make_id("usrc", s), ui::DRAG);
    // The start point is stored once, so the line stays tied to the chip's centre while the
    // pointer moves.
    if (r.drag_started) {
      v.state.src_drag = s;
      v.state.src_drag_from = chip.GetCenter();
    }
    const Rgba col = src_col(s);
    const bool routed = std::any_of(v.live.rows.begin(), v.live.rows.end(), [&](const Route& rt) { return rt.source == s; });
    kit::fill(d, chip, 4, r.hovered || r.dragged ? FACE_HOT : FACE);
    kit::stroke_inside(d, chip, 4, 1, routed ? a(col, 140.0f / 255) : LINE);
    activity(d, ImRect(x + 6, y + 5, x + 9, y + 19), col, std::fabs(s < SOURCES ? v.live.src[s] : 0.0f));
    const float cy = chip.GetCenter().y;
    spaced(v.ui.cx, d, LEFT_MIDDLE, src_short(s), routed ? mix(col, BRIGHT, 0.4f) : TEXT, ImVec2(x + 14, cy), 8.6f, 0.9f);
    for (float dy : {-4.0f, 0.0f, 4.0f}) d->AddCircleFilled(ImVec2(x + g.width - 7, cy + dy), 0.9f, theme::to_im(DIM));
    const std::string_view name = s < dsp::ulvo::SOURCE_COUNT ? dsp::ulvo::SOURCES[s] : std::string_view("none");
    ui::tooltip(v.ui, r, std::string(name) + ": drag onto any knob to modulate it");
  }
}

}  // namespace plenvor::panels::ulvo
