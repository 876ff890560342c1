// Shapes the toolkit's controls share: rounded fills, strokes inside or outside an edge, the
// keyboard focus ring, and the colours derived from a control's accent.
#pragma once

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/pixel_grid.h"
#include "theme/colour.h"
#include "theme/palette.h"

namespace plenvor::panels::kit {

inline void fill(ImDrawList* p, const ImRect& r, float radius, theme::Rgba c) {
  p->AddRectFilled(r.Min, r.Max, theme::to_im(c), radius);
}

// A stroke of width w lying entirely inside the rectangle's edge.
inline void stroke_inside(ImDrawList* p, const ImRect& r, float radius, float w, theme::Rgba c) {
  const float h = w / 2;
  outline(p, ImVec2(r.Min.x + h, r.Min.y + h), ImVec2(r.Max.x - h, r.Max.y - h), theme::to_im(c),
          std::max(radius - h, 0.0f), w);
}

inline ImRect inset(const ImRect& r, float d) {
  return ImRect(r.Min.x + d, r.Min.y + d, r.Max.x - d, r.Max.y - d);
}

// Radius 4 around the rectangle grown by 1.5, stroked 1.5 wide outside, the accent at 75 %.
inline void focus_ring(ImDrawList* p, const ImRect& r) {
  const ImRect g = inset(r, -1.5f);
  outline(p, ImVec2(g.Min.x - 0.75f, g.Min.y - 0.75f), ImVec2(g.Max.x + 0.75f, g.Max.y + 0.75f),
          theme::to_im(theme::alpha(theme::palette::ACCENT, 0.75f)), 4 + 0.75f, 1.5f);
}

// 30 % of the accent over #2A2E33, 65 % over #0A0B0C, and 35 % of the way to white.
inline theme::Rgba accent_fill(theme::Rgba c) { return theme::toward(theme::rgb(42, 46, 51), c, 0.3f); }
inline theme::Rgba accent_border(theme::Rgba c) { return theme::toward(theme::rgb(10, 11, 12), c, 0.65f); }
inline theme::Rgba accent_text(theme::Rgba c) { return theme::toward(c, theme::rgb(255, 255, 255), 0.35f); }

// Labels of chips and segments: 0.56 of the height, 9 to 11 points.
inline float label_size(float height) { return std::clamp(0.56f * height, 9.0f, 11.0f); }

}  // namespace plenvor::panels::kit
