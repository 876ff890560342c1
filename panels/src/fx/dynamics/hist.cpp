/*
 * Turns the newest values of a tap's history rings into traces, or into one present value. level
 * and gr first get their geometry from level_points and gr_points, which draw nothing, then paint
 * the fill and the line over it. Hist holds the tap by reference, so the tap must outlive it.
 */
#include "fx/dynamics/hist.h"

#include <algorithm>
#include <cmath>

#include "kit/grids.h"
#include "kit/shapes.h"
#include "kit/trace.h"

namespace plenvor::panels::fx::dynamics {

namespace {

// The colour at an opacity given as a byte.
theme::Rgba at_opacity(theme::Rgba c, int a) { return theme::alpha(c, (static_cast<float>(a) + 0.5f) / 255); }

// Values of a ring the tap does not have read as silence, so a panel's wrong index shows nothing.
std::vector<float> newest(const dsp::FxTap& tap, size_t ring, size_t n) {
  if (ring >= tap.rings().size()) return std::vector<float>(n, 0.0f);
  return kit::read_hist(tap.ring(ring), n);
}

void polyline(ImDrawList* p, const std::vector<ImVec2>& points, theme::Rgba colour, float width) {
  // A line opacity of 0 ends here, as does a history too short to make a segment.
  if (colour.a == 0 || points.size() < 2) return;
  kit::stroke(p, points.data(), static_cast<int>(points.size()), theme::to_im(colour), 0, width);
}

}  // namespace

std::vector<ImVec2> Hist::level_points(size_t ring) const {
  const float lo = lo_db, hi = hi_db;
  return kit::trace_points(rect, newest(source, ring, n),
                           [lo, hi](float v) { return kit::db_map(v, lo, hi); });
}

std::vector<ImVec2> Hist::gr_points(size_t ring) const {
  const std::vector<float> values = newest(source, ring, n);
  const float h = rect.GetHeight(), span = hi_db - lo_db;
  // Divides by the number of gaps between values, and by at least 1 so that a single value lands
  // on the left edge instead of dividing by zero.
  const float m = static_cast<float>(std::max<size_t>(values.size(), 2) - 1);
  std::vector<ImVec2> points;
  points.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // NaN counts as no reduction, which keeps it out of the mesh coordinates.
    const float g = std::isnan(values[i]) ? 0.0f : std::max(values[i], 0.0f);
    // A span of 60 dB over 120 pixels puts 6 dB of reduction 12 pixels below the top; anything
    // beyond the span stops at the bottom edge.
    points.emplace_back(rect.Min.x + rect.GetWidth() * static_cast<float>(i) / m,
                        rect.Min.y + std::min(g * h / span, h));
  }
  return points;
}

void Hist::level(ui::Ui& ui, size_t ring, theme::Rgba colour, float fill, float line) const {
  const std::vector<ImVec2> points = level_points(ring);
  if (fill > 0)
    kit::fill_grad(ui.painter, points, theme::alpha(colour, fill), theme::alpha(colour, fill * 0.25f),
                   rect.Max.y);
  polyline(ui.painter, points, theme::alpha(colour, line), 1.2f);
}

void Hist::gr(ui::Ui& ui, size_t ring, theme::Rgba colour) const {
  const std::vector<ImVec2> points = gr_points(ring);
  // The fill closes against the top edge, because reduction hangs down from there.
  kit::fill_grad(ui.painter, points, at_opacity(colour, 107), at_opacity(colour, 51), rect.Min.y);
  polyline(ui.painter, points, colour, 1.3f);
}

float Hist::now(size_t ring) const {
  float largest = 0;
  for (const float v : newest(source, ring, 4))
    if (v > largest) largest = v;  // a value that is not a number never compares greater
  return largest;
}

void Hist::grid(ui::Ui& ui) const { kit::db_grid(ui, rect, lo_db, hi_db, 12); }

}  // namespace plenvor::panels::fx::dynamics
