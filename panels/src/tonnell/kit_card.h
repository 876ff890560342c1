// The two cards under the drum-kit panel's pad bank in its wide layout: the kit card (the kit bus
// with its level, glue and parallel compression, clipper, room and four-band EQ, the round-robin
// mode and the humanising and voice settings) and, for kits recorded with two or more mics, the
// mic mixer (each mic's level, pan and mute on every pad). GUI thread only.
#pragma once

#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/param_ref.h"
#include "dsp/tonnell/tonnell_params.h"
#include "host/panel_host.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

// A parameter of the drum-kit sampler, by a name checked when the panel compiles.
consteval dsp::ParamRef kit_param(std::string_view name) { return dsp::param_ref(dsp::tonnell::TONNELL_PARAMS, name); }

// The kit card in `card`; `gr` is the kit bus's gain reduction in dB (positive).
void tn_kitcard(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& card, float gr);

// The mic mixer in `card` (nothing for kits with fewer than two mics).
void tn_micmixer(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& card,
                 std::string_view track);

// The mic mixer's knob diameter for a column width and a column band height.
float mixer_knob(float column, float band);

}  // namespace plenvor::panels::tonnell
