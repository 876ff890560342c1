// The PRESETS view's actions and parts: loading a preset, the detail pane with its save form, and
// the keys the list reads. The view itself is `ulvo_browser` (views.h). GUI thread only.
#pragma once

#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "ui/context.h"
#include "ulvo/state.h"

namespace plenvor::panels::ulvo::browser {

inline constexpr float ROW = 44;          // list row pitch
inline constexpr float ROW_COMPACT = 38;  // in the narrow layout

// Loads preset `name` on the track: stops a sounding preview, drops a waiting audition, then
// "synth_patch".
void ulvo_load(host::PanelHost& host, UlvoState& state, std::string_view track, std::string_view name);

// The right-hand card: the chosen preset's details, Load and Audition, and the save form.
void ulvo_preset_detail(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const ImRect& rect,
                        std::string_view track);

// The preset the detail pane shows: the selected row, else the first row of the loaded preset.
std::optional<size_t> detail_row(const UlvoState& state);

// Sends the waiting audition when it is due and none is in flight; else asks for another frame.
void send_audition(host::PanelHost& host, ui::Context& cx, Browser& b, double now);

// Whether the key was pressed this frame without modifiers; a press taken here is hidden from the
// widgets drawn after (the search field).
bool take_key(ImGuiKey key);

}  // namespace plenvor::panels::ulvo::browser
