// The amp rig's editor body: the top bar, then either the wide layout (source and load areas, the
// result view, nine tone knobs and the rigs list) or, below 800 x 460 points, the compact one (a
// short summary, the small spectrum and a row of knobs). It keeps the panel memory in step with
// the snapshot and takes the replies of the requests its views sent. [main-thread]
#pragma once

#include <cstdint>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "model/plugin.h"
#include "tovrin/state.h"
#include "ui/context.h"

namespace plenvor::panels::tovrin {

// Where the companion DAW's page is.
inline constexpr const char* DAW_ADDRESS = "https://plenvor.audio/daw";

// The load area's explanation, above its button.
inline constexpr std::string_view LOAD_TEXT =
    "Any .nam amp, pedal or full-rig capture (Neural Amp Modeler) plays here, with the tone knobs and cabinet "
    "around it.";

bool is_compact(const ImRect& rect);

// One frame. `track` names the slot in commands; `revision` is the editor's snapshot revision,
// which changes whenever the state text may have.
void panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, const model::Plugin& plugin,
           TovrinUi& state, uint64_t revision);

}  // namespace plenvor::panels::tovrin
