// The card that stands in for the kit while the kit the plug-in's state names is not installed:
// why, the installation's progress (Checking, Getting, Unpacking, Loading), and Retry after a
// failed download and Browse kits. The engine asks for the pack itself; the card only follows its
// installation. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tonnell/mod/resolve.h"
#include "host/panel_host.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// The card's title and the line under it for a kit and its installation stage.
struct MissingTexts {
  std::string title, line;
};
MissingTexts missing_texts(const dsp::tonnell::Missing& m);

// The download's share done (0..1) as the progress well shows it.
float missing_progress(const dsp::tonnell::Missing& m);
// "3 / 12 MB", "3 MB" while the size is not known, "starting" before the first bytes.
std::string missing_size(uint64_t done, uint64_t total);

// Draws the card over `body` (`width` the panel's inner width); the buttons set `st.browser_open`
// and send "tonnell_pack_install".
void missing_card(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& body, float width,
                  const dsp::tonnell::Missing& m);

}  // namespace plenvor::panels::tonnell
