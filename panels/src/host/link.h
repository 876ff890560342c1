// A text link that opens a web address in the user's browser when clicked or activated.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::host {

// Draws `text` in the proportional family at 11 points with its anchor point at `pos` and
// answers the rectangle it covers. While hovered it takes the hover colour, an underline and the
// pointing hand; activation opens `address`. `salt` tells several links of one area apart.
ImRect link(ui::Ui& ui, widgets::Anchor anchor, std::string_view text, std::string_view address,
            std::string_view salt, ImVec2 pos, theme::Rgba colour, theme::Rgba hover_colour);

}  // namespace plenvor::panels::host
