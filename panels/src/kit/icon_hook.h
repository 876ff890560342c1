// Where buttons and the search box get their icons drawn. The icon set is its own module; it
// installs its painter here, and until it does icons are left out (the label still draws).
#pragma once

#include <cstdint>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"

namespace plenvor::panels::kit {

inline constexpr uint8_t kNoIcon = 255;
inline constexpr uint8_t kIconSearch = 28;
inline constexpr uint8_t kIconClear = 32;

using IconPainter = void (*)(ImDrawList* painter, uint8_t icon, const ImRect& square, theme::Rgba colour);

void set_icon_painter(IconPainter painter);
void draw_icon(ImDrawList* painter, uint8_t icon, const ImRect& square, theme::Rgba colour);

}  // namespace plenvor::panels::kit
