// The multi-sampled player's brand mark: a PNG compiled into the program, decoded once per GUI
// context into a texture and drawn stretched over a rectangle.
#pragma once

#include <cstdint>
#include <span>

#include <imgui.h>
#include <imgui_internal.h>

#include "marks/png_mark.h"

namespace plenvor::panels::vorl_mark {

using marks::decode_png;
using marks::Image;

// The compiled-in picture.
std::span<const uint8_t> png_bytes();

// Draws the mark over the rectangle, untinted. The texture is made on first use in each GUI
// context; when the picture cannot be decoded (or no texture made) nothing is drawn, for good.
void paint(ImDrawList* painter, const ImRect& rect);

}  // namespace plenvor::panels::vorl_mark
