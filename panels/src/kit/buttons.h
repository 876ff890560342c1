// Text at a weight, measured or wrapped; buttons with an animated hover look; small text buttons
// for tab and toggle rows; and the search box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "icons/icons.h"
#include "theme/colour.h"
#include "ui/context.h"
#include "ui/response.h"

namespace plenvor::panels::kit {

// Alignment 0 start, 1 centre, 2 end, horizontally and vertically.
struct TextAlign {
  uint8_t h = 0, v = 0;
};

ImRect text_w(ui::Context& cx, ImDrawList* painter, TextAlign align, std::string_view text,
              theme::Rgba colour, float x, float y, float size, float weight);
float text_width(ui::Context& cx, std::string_view text, float size);
// Wraps at max(width, 10) points with rows 1.42 x size apart; returns the height.
float paragraph(ui::Context& cx, ImDrawList* painter, std::string_view text, theme::Rgba colour, float left,
                float top, float width, float size);

// A button without a picture.
inline constexpr uint8_t NO_ICON = icons::NO_ICON;

// Styles: 0 accent, 1 plain, 2 quiet (no fill at rest), 3 danger; above 3 as 3.
ui::Response button_at(ui::Ui& ui, const ImRect& rect, std::string_view id, std::string_view label,
                       uint8_t icon, uint8_t style, bool enabled);
ui::Response button_at(ui::Ui& ui, const ImRect& rect, std::pair<std::string_view, std::string_view> id,
                       std::string_view label, uint8_t icon, uint8_t style, bool enabled);
// Paints a button's body; answers the colour for its label and icon.
theme::Rgba button_paint(ui::Ui& ui, const ImRect& rect, const ui::Response& r, uint8_t style, bool enabled);

void tbtn_at(ui::Ui& ui, const ImRect& rect, const ui::Response& r, std::string_view label, bool selected,
             theme::Rgba accent);

// (changed this frame, the text editor's response). A click on the clear button empties the text.
std::pair<bool, ui::Response> search_field(ui::Ui& ui, const ImRect& rect, std::string_view id,
                                           std::string& text, std::string_view hint);

}  // namespace plenvor::panels::kit
