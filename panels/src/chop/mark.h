// The slicer panel's two small painters: its brand mark (a sine wave cut into four pieces with
// three faint cut lines) and the spaced caption of "CHOP", "FILTER" and "WOBBLE". They keep no
// state. [main-thread]
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::chop {

// The mark around `centre`; a fully transparent colour leaves the wave out.
void mark(ImDrawList* painter, theme::Rgba colour, ImVec2 centre);

// One line of 8.8-point text with 1.5 points between letters, anchored at `position`; answers the
// rectangle it covers, also for an empty text, which paints nothing.
ImRect label(ui::Context& cx, ImDrawList* painter, widgets::Anchor anchor, std::string_view text,
             theme::Rgba colour, ImVec2 position);

}  // namespace plenvor::panels::chop
