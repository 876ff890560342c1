// The synthesizer's logo mark: its PNG picture (decoded once per GUI context), or the same
// picture drawn as shapes with rolling waves when the picture cannot be decoded.
#pragma once

#include <cstdint>
#include <span>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"

namespace plenvor::panels::ulvo::style {

// The compiled-in picture: 512 x 512 RGBA.
std::span<const uint8_t> png_bytes();

// The mark over the rectangle. `phase` rolls the waves of the drawn form only.
void mark(ui::Context& cx, ImDrawList* painter, const ImRect& rect, float phase);
void vector_mark(ImDrawList* painter, const ImRect& rect, float phase);

}  // namespace plenvor::panels::ulvo::style
