// The synthesizer panel's own controls in its palette: a push button with an on state, a
// segmented switch, a tab strip with activity dots, a lamp, a latch and a dropdown. Immediate
// mode: each call registers, paints and answers what happened this frame; the caller acts on it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"
#include "ui/response.h"
#include "ulvo/style/palette.h"

namespace plenvor::panels::ulvo::style {

using Items = std::span<const std::string_view>;

// `id` is the control's identity within the area (ui.make_id of the caller's id source).
ui::Response btn(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on);
// The item picked this frame other than the selected one.
std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected, Rgba colour);
std::optional<size_t> tabs(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected,
                           std::span<const float> levels);
ui::Response lamp(ui::Ui& ui, const ImRect& rect, ImGuiID id, bool on, Rgba colour);
ui::Response latch(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on, Rgba colour);
// The entry picked this frame, the selected one included.
std::optional<size_t> dropdown(ui::Ui& ui, const ImRect& rect, ImGuiID id, Items items, size_t selected, Rgba colour);

}  // namespace plenvor::panels::ulvo::style
