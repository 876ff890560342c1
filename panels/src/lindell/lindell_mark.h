// The chord instrument's brand mark: a PNG compiled into the program (a ring, a wave through three
// dots with two hollow circles above each), drawn from the texture "lindell-mark".
#pragma once

#include <cstdint>
#include <span>

#include <imgui.h>
#include <imgui_internal.h>

namespace plenvor::panels::lindell_mark {

// The compiled-in picture.
std::span<const uint8_t> png_bytes();

// Draws the mark stretched over the rectangle; nothing when the picture could not be decoded.
void paint(ImDrawList* painter, const ImRect& rect);

}  // namespace plenvor::panels::lindell_mark
