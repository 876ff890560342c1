// The drum-kit panel's two small knobs: the kit knob, which edits one kit-level parameter as the
// value heard (the user's setting laid over the kit's mix calibration), and the mic knob, which
// edits the level or pan of one mic of the loaded kit through "tonnell_mic_set". Both are dragged
// vertically, reset on a double-click and show a caption and a value text. GUI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dsp/param_ref.h"
#include "host/panel_host.h"
#include "theme/colour.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

using KitFormat = std::string (*)(double);

// A kit knob centred on (cx, cy). A reference outside the drum-kit sampler's list draws nothing.
void tn_kit_knob(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, dsp::ParamRef key,
                 std::string_view caption, ImVec2 centre, float size, theme::Rgba colour, KitFormat format);

// The mic fields the mic knob edits.
inline constexpr size_t MIC_LEVEL = 0, MIC_PAN = 1;

// A mic knob for `field` (MIC_LEVEL or MIC_PAN) of `mic`, centred on (cx, cy).
void tn_mic_knob(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, std::string_view track,
                 const std::string& mic, size_t field, ImVec2 centre, float size, std::string_view caption);

// A mic knob's value text: "+3.0 dB" / "0.0 dB" for the level, "C" / "L25" / "R40" for the pan.
std::string mic_text(size_t field, double value);

}  // namespace plenvor::panels::tonnell
