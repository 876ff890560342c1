// Gradient quads for the cached pictures: four corners, each with its own colour.
#pragma once

#include <imgui.h>

#include "theme/colour.h"

namespace plenvor::panels::fx::space {

// a, b, c, d in order around the quad.
void quad(ImDrawList& p, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, theme::Rgba ca, theme::Rgba cb, theme::Rgba cc,
          theme::Rgba cd);

// The premultiplied colour of the accent at alpha a of 255 (channels scaled, rounded).
theme::Rgba at_alpha(theme::Rgba c, int a);

// x rounded halves away from zero, plus 0.5: the centre of a pixel row or column.
float px(float v);

}  // namespace plenvor::panels::fx::space
