/*
 * Computes captions, chain orders and rectangles as plain values, without drawing or sending
 * anything. The rack view takes its layout and tile positions from here and passes a tile drop
 * through drop_on, while the unit card uses move_unit for its arrows; both then send the returned
 * order themselves. The input order is never changed in place.
 */
#include "ulvo/fxview/rack_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/case.h"

namespace plenvor::panels::ulvo {

namespace {

// The check for an empty prefix is needed: every string starts with an empty one, so the loop
// would never end.
void strip_front(std::string_view& s, std::string_view prefix) {
  while (!prefix.empty() && s.starts_with(prefix)) s.remove_prefix(prefix.size());
}

}  // namespace

std::string unit_caption(std::string_view param, std::string_view unit) {
  std::string_view s = param;
  strip_front(s, "fx_");
  strip_front(s, unit);
  while (s.starts_with('_')) s.remove_prefix(1);
  for (std::string_view end : {"_ms", "_db", "_hz", "_s"})
    while (s.ends_with(end)) s.remove_suffix(end.size());
  std::string out(s);
  std::replace(out.begin(), out.end(), '_', ' ');
  return text::to_upper(out);
}

Order drop_on(const Order& order, size_t dragged, size_t target) {
  const auto old_d = std::find(order.begin(), order.end(), dragged);
  const auto old_t = std::find(order.begin(), order.end(), target);
  // Taken from the old order, before the removal shifts positions. In A B C D, A dropped on C
  // gives B C A D, and D dropped on B gives A D B C. The caller rules out a unit dropped on
  // itself.
  const bool before = old_d < old_t;
  std::vector<size_t> rest;
  for (size_t u : order)
    if (u != dragged) rest.push_back(u);
  const auto it = std::find(rest.begin(), rest.end(), target);
  size_t j = it == rest.end() ? 0 : static_cast<size_t>(it - rest.begin());
  if (before) ++j;
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(std::min(j, rest.size())), dragged);
  Order out{};
  std::copy_n(rest.begin(), UNITS, out.begin());
  return out;
}

std::optional<Order> move_unit(const Order& order, size_t position, int direction) {
  if (position >= UNITS || (direction < 0 && position == 0) || (direction > 0 && position + 1 >= UNITS)) return std::nullopt;
  Order out = order;
  std::swap(out[position], out[direction < 0 ? position - 1 : position + 1]);
  return out;
}

RackLayout rack_layout(const ImRect& rect, size_t also_on) {
  RackLayout g;
  const float W = rect.GetWidth();
  // One row needs 74 points per tile, so a width of 1258 or more; below that the tiles wrap after
  // 9.
  g.per_row = W / 17 >= 74 ? 17 : 9;
  g.rack = ImRect(rect.Min.x, rect.Min.y, rect.Min.x + W, rect.Min.y + (g.per_row == 17 ? 80.0f : 130.0f));
  const float T = g.rack.Max.y + 10;
  const float R = std::clamp(0.3f * W, 260.0f, 380.0f), C = rect.Min.x + W - R - 10;
  const float A = rect.Max.y - T;
  // With 600 points below the rack the card takes 276, and the 324 left are enough for the
  // overview; with no other unit on, the card takes the full height.
  const float card_h = also_on > 0 ? std::min(std::clamp(0.46f * A, 220.0f, 330.0f), A) : A;
  g.card = ImRect(rect.Min.x, T, C, T + card_h);
  if (also_on > 0 && A - card_h > 120) g.overview = ImRect(rect.Min.x, g.card.Max.y + 10, C, rect.Max.y);
  g.output = ImRect(C + 10, T, rect.Max.x, rect.Max.y);
  return g;
}

ImRect tile_rect(const ImRect& I, size_t p, size_t k) {
  // p tiles share the width less the p - 1 gaps of 10: 1180 points and 17 tiles give 60 each.
  const float t = (I.GetWidth() - (10 * static_cast<float>(p) - 10)) / static_cast<float>(p);
  const float x = I.Min.x + (t + 10) * static_cast<float>(k % p), y = I.Min.y + 50 * static_cast<float>(k / p);
  return ImRect(x, y, x + t, y + 42);
}

}  // namespace plenvor::panels::ulvo
