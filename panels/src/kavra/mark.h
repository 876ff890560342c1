// The flame logo: a flame inside a knob-like dial, drawn as glowing lines scaled to a rectangle.
#pragma once

#include <span>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace plenvor::panels::kavra::kavra_mark {

// The logo filling the rectangle.
void paint(ImDrawList* painter, const ImRect& rect);
// The vector form: centred, sized by the rectangle's shorter side.
void vector(ImDrawList* painter, const ImRect& rect);
// A glowing line along the points; no line for a width of 0 or less.
void stroke(ImDrawList* painter, std::span<const ImVec2> points, bool closed, float width);

// n points on a circle, point i at angle 2 pi i / n (screen y downward).
std::vector<ImVec2> circle_pts(ImVec2 centre, float radius, int n);

// The flame's outer outline (61 points) and inner drop (41 points) in unit space, base at y = 0.
struct FlamePaths {
  std::vector<ImVec2> outer, drop;
};
FlamePaths flame_paths();

// The vector form's sizes for a rectangle: its shorter side, circle points and line widths.
struct MarkSizes {
  float s = 0;
  int n = 24;
  float wa = 0.8f, wb = 1;
};
MarkSizes mark_sizes(const ImRect& rect);

}  // namespace plenvor::panels::kavra::kavra_mark
