// The drum-kit panel's kit browser: installed kits and downloadable packs by category and search
// words, loading a kit, starting a pack installation through the engine (whose progress and
// failure come back in the kit list), and saving the loaded kit under a new name.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

inline constexpr double POLL_SECONDS = 0.5;  // the kit list is asked again this often while packs install

// Asks for a fresh kit list (reply "tn_kits") unless one is outstanding.
void tn_refresh_kits(host::PanelHost& host, TonnellState& st, bool online, double now);

// Whether a kit list reply names an installation still under way (not failed).
bool installs_running(const json::Value* kits);
// The install status of a pack in a kit list reply, if any.
const json::Value* install_of(const json::Value* kits, std::string_view id);

// One frame of the browser in `rect`; `loaded` is the loaded kit's id, empty when none.
void tn_browser(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
                std::string_view loaded, double now);

}  // namespace plenvor::panels::tonnell
