// A compact choice control: a flat button showing the chosen label and an arrow, opening the
// GUI's menu pop-up with every choice. The caller passes the chosen index and applies a pick.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"
#include "ui/response.h"

namespace plenvor::panels::kit {

// The index picked this frame (also when it is the chosen one), else none. `selected` at or past
// the end means nothing is chosen. `id` is the control's identity within the area.
std::optional<size_t> dropdown(ui::Ui& ui, const ImRect& rect, ImGuiID id,
                               std::span<const std::string_view> items, size_t selected);

// The parts of a dropdown for controls that draw their own face: the press (registered under
// `id`), then the pop-up list that the press opens and closes, scrolling past `max_height`.
ui::Response dropdown_press(ui::Ui& ui, const ImRect& rect, ImGuiID id);
std::optional<size_t> dropdown_list(ui::Ui& ui, const ImRect& rect, ImGuiID id, const ui::Response& r,
                                    std::span<const std::string_view> items, size_t selected, float max_height);

}  // namespace plenvor::panels::kit
