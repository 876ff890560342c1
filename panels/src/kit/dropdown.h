// A compact choice control: a flat button showing the chosen label and an arrow, opening the
// GUI's menu pop-up with every choice. The caller passes the chosen index and applies a pick.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"

namespace plenvor::panels::kit {

// The index picked this frame (also when it is the chosen one), else none. `selected` at or past
// the end means nothing is chosen. `id` is the control's identity within the area.
std::optional<size_t> dropdown(ui::Ui& ui, const ImRect& rect, ImGuiID id,
                               std::span<const std::string_view> items, size_t selected);

}  // namespace plenvor::panels::kit
