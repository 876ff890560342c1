// The views of the amp rig's panel, each drawn by the root once per frame from the panel memory:
// the top bar with the A/B switch, the result view (spectra beside the match, or the invitation
// column for a rig without a capture report) and the rigs list with its save row, and the
// exchanges with the engine behind them. [main-thread]
#pragma once

#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "json/value.h"
#include "tovrin/state.h"
#include "ui/context.h"

namespace plenvor::panels::tovrin {

// Request keys.
inline constexpr const char* RIGS_KEY = "tw_rigs";
inline constexpr const char* SAVE_KEY = "tw_save";
inline constexpr const char* PICK_KEY = "tw_pick_nam";
inline constexpr const char* LOAD_KEY = "tw_load_nam";

// The rig's name, where it came from and the LISTEN switch; the compact form keeps the mark, the
// name and a short switch.
void top_bar(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, TovrinUi& state,
             bool compact);
// The spectra and the match column, or the invitation column.
void result_view(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, TovrinUi& state);
void invite_view(host::PanelHost& host, ui::Ui& ui, const ImRect& column, std::string_view track, TovrinUi& state);
// The starting rigs of the rig's instrument as chips running left to right from the area's top-left
// corner, as many rows as fit.
void start_chips(host::PanelHost& host, ui::Ui& ui, std::string_view track, TovrinUi& state, const ImRect& area);
// The save row and the scrolling list of user and starting rigs.
void rigs_view(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, TovrinUi& state);

// The replies of the rigs, save, file-pick and load requests, taken in that order, and the rigs
// request when the list is missing and none is out.
void take_replies(host::PanelHost& host, std::string_view track, TovrinUi& state);
// Opens the capture file dialog for the rig's instrument.
void pick_capture(host::PanelHost& host, TovrinUi& state);
// Whether a row is the rig in use: its name is the rig's, and its source is the one last loaded;
// without one, the starting rig's when there is a starting rig of that name (what the plug-in
// starts with), else the user rig's.
bool in_use(const TovrinUi& state, const RigRow& row);
// Loads the row's rig by its name, from its own source, and remembers it as the one in use.
void load_row(host::PanelHost& host, std::string_view track, TovrinUi& state, const RigRow& row);
// The rows of a "tovrin_rigs" reply: user rigs first, then starting rigs.
std::vector<RigRow> rig_rows(const json::Value& reply);
// The confidence grade: "low", "fair" from 0.45, "high" from 0.7.
std::string_view grade(double confidence);

}  // namespace plenvor::panels::tovrin
