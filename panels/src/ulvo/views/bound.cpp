// The views' bound controls are the panel's parameter controls, called with a view's arguments.
#include "ulvo/views/bound.h"

#include "ulvo/style/controls.h"

namespace plenvor::panels::ulvo::bound {

// Takes the host alone, so it can be called without a view's arguments.
void set(host::PanelHost& host, size_t row, double value) { uset(host, row, value); }

// Passes the state and live data as well as the snapshot, which the switches and fields below do
// without.
double knob(const ViewArgs& v, size_t row, ImVec2 c, float d, std::string_view caption, Rgba accent) {
  return ukn(v.host, v.ui, v.state, v.live, v.track, v.snapshot, row, c.x, c.y, d, caption, accent);
}

void knob_row(const ViewArgs& v, float x0, float x1, float y0, float d,
              std::span<const std::pair<size_t, std::string_view>> items, Rgba accent) {
  // The rectangle has no height: y0 is both its top and its bottom, so only the span and the top
  // edge are given and the vertical layout has to follow from d.
  ukn_row(v.host, v.ui, v.state, v.live, ImRect(x0, y0, x1, y0), v.track, v.snapshot, d, items, accent);
}

void drop(const ViewArgs& v, const ImRect& rect, size_t row, Rgba colour) {
  udrop(v.host, v.ui, rect, v.track, v.snapshot, row, colour);
}

// The answer is ulamp's own, passed on unchanged; a caller must not take it for the state after a
// click.
bool lamp(const ViewArgs& v, const ImRect& rect, size_t row, Rgba colour) {
  return ulamp(v.host, v.ui, rect, v.track, v.snapshot, row, colour);
}

bool latch(const ViewArgs& v, const ImRect& rect, size_t row, std::string_view caption, Rgba colour) {
  return ulatch(v.host, v.ui, rect, v.track, v.snapshot, row, caption, colour);
}

void num(const ViewArgs& v, const ImRect& rect, size_t row) { unum(v.host, v.ui, rect, v.track, v.snapshot, row); }
void num_pct(const ViewArgs& v, const ImRect& rect, size_t row) {
  unum_pct(v.host, v.ui, rect, v.track, v.snapshot, row);
}

}  // namespace plenvor::panels::ulvo::bound
