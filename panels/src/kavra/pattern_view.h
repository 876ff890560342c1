// The pattern card's sequencer view, drawn by the card below its header.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "host/panel_host.h"
#include "kavra/state.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::kavra {

inline constexpr std::string_view STEP_RATES[] = {"1/4", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};

// The sequencer view: WIDE and REC in the card's header, step recording, the controls row, the
// pitch grid, the step switches and the length numbers. `rect` is the card, `c` its content.
void sf_seq(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const ImRect& c, const model::Plugin& snapshot,
            KavraUi& state, const dsp::FxTap* tap);

}  // namespace plenvor::panels::kavra
