// Filled areas under and between curves, polylines, dashed polylines, discs, rings and the small
// cross.
#pragma once

#include <span>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"

namespace plenvor::panels::kit {

// One mesh between two curves of equal length (at least two points); otherwise nothing.
void fill_between(ImDrawList* painter, std::span<const ImVec2> upper, std::span<const ImVec2> lower,
                  theme::Rgba colour);
// One mesh from the curve (in the line colour) down to base_y (in the base colour).
void fill_grad(ImDrawList* painter, std::span<const ImVec2> points, theme::Rgba line, theme::Rgba base,
               float base_y);
// Dashes of `dash` points separated by gaps of `gap`, starting with a dash at the first point;
// the pattern runs on across the corners.
void dashed(ImDrawList* painter, std::span<const ImVec2> points, float stroke, theme::Rgba colour, float dash,
            float gap);
// A polyline as Dear ImGui's AddPolyline draws it, anti-aliased lines of a fractional width from
// the atlas's line rows: two triangles per segment rather than six, the same cross-section.
void stroke(ImDrawList* painter, const ImVec2* points, int count, ImU32 colour, ImDrawFlags flags, float width);
// A disc as Dear ImGui's AddCircleFilled draws it, and a ring as its AddCircle does: where the
// atlas holds a tile of that radius (and thickness), four quads sampling it, eight triangles rather
// than a polygon's seventy and more, the cover of a true circle; otherwise the polygon of
// `segments` sides.
void disc(ImDrawList* painter, ImVec2 centre, float radius, ImU32 colour, int segments);
void ring(ImDrawList* painter, ImVec2 centre, float radius, ImU32 colour, int segments, float thickness);
// Two 1.4-point strokes across the 7 x 7 square at the rectangle's centre.
void ic_x(ImDrawList* painter, const ImRect& rect, theme::Rgba colour);

}  // namespace plenvor::panels::kit
