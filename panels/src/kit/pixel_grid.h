// Strokes placed on pixel centres. The panels give the centre line of a stroke, so that a line of
// whole width placed on pixel centres (a 1-point rule at top + 20.5, a grid line at round(y) + 0.5)
// covers whole rows or columns in its exact colour. Dear ImGui takes coordinates of its own: it
// strokes AddLine (and the kit's polylines, which follow it) half a point right of and below the
// points given, and AddRect half a point inside the rectangle given, so that whole numbers land on
// pixel centres. Every stroke the panels place on pixel centres goes through these.
#pragma once

#include <imgui.h>

namespace plenvor::panels::kit {

// Dear ImGui's coordinate for a line through this coordinate of the panels.
constexpr float to_gui(float centre) { return centre - 0.5f; }
inline ImVec2 to_gui(ImVec2 centre) { return ImVec2(to_gui(centre.x), to_gui(centre.y)); }

// A straight line through a and b.
inline void line(ImDrawList* p, ImVec2 a, ImVec2 b, ImU32 colour, float width = 1.0f) {
  p->AddLine(to_gui(a), to_gui(b), colour, width);
}

// The outline of the rectangle whose sides run through `min` and `max`: Dear ImGui's rectangle
// reaches half a point past them.
inline void outline(ImDrawList* p, ImVec2 min, ImVec2 max, ImU32 colour, float radius, float width = 1.0f) {
  p->AddRect(to_gui(min), ImVec2(max.x + 0.5f, max.y + 0.5f), colour, radius, 0, width);
}

}  // namespace plenvor::panels::kit
