// The flame logo: a flame inside a knob-like dial, a picture compiled into the program (drawn by
// tools/art/kavra_mark.py from the vector form's geometry), or drawn as glowing lines scaled to a
// rectangle when the picture cannot be shown.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace plenvor::panels::kavra::kavra_mark {

// The picture's PNG bytes (512 x 512 RGBA).
std::span<const uint8_t> png_bytes();

// The logo filling the rectangle: the picture, made into the texture "kavra-mark" once per GUI
// context; the vector form when it cannot be.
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
