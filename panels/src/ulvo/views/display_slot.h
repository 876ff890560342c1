// Where a view shows a picture that another part of the panel draws (an oscillator's wavetable,
// the filters' response): until that painter is wired in, a named empty well of the same size.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"

namespace plenvor::panels::ulvo {

void display_slot(ui::Ui& ui, const ImRect& rect, std::string_view name);

}  // namespace plenvor::panels::ulvo
