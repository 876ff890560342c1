// On/off chips and segmented choices. They show exactly the state the caller passes and report
// clicks; the caller changes its state.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"
#include "ui/response.h"

namespace plenvor::panels::kit {

// `id` is the widget's identity within the area (ui.make_id with any salt).
ui::Response toggle(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on,
                    theme::Rgba accent);

// The index of a segment clicked this frame other than the selected one.
std::optional<size_t> segmented(ui::Ui& ui, const ImRect& rect, ImGuiID id,
                                std::span<const std::string_view> labels, size_t selected,
                                theme::Rgba accent);

}  // namespace plenvor::panels::kit
