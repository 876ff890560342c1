// The algorithmic reverb's editor body: the reverb picture under an algorithm selector, a live
// output level bar, time and level labels and a header with both decay times and the pre-delay or
// ducking; below it the decay, pre-delay and mix knobs, the pre-delay sync picker and nine small
// knobs.
#pragma once

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "fx/space/reverb_picture.h"
#include "fx/space/time_kit.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::space {

inline constexpr NoteEntry PREDELAY_NOTES[] = {{0, "Free"}, {0.0625, "1/64"}, {0.125, "1/32"}, {0.25, "1/16"},
                                               {0.5, "1/8"}};

// The plot inside the picture rectangle.
ImRect verb_plot(const ImRect& picture);
// The readout: ducking above 0.3 dB (live, with a tap), else the pre-delay.
std::string verb_readout(float duck_db, float pre);

void verb_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);

}  // namespace plenvor::panels::fx::space
