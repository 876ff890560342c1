// The phaser, flanger and tremolo editor bodies: an LFO display of both channels over two cycles
// under a header, the tempo-sync picker with the rate knob, the panel's knobs, and the flanger's
// through-zero switch or the tremolo's shape and mode pickers.
#pragma once

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::space {

// "0.40 Hz" free, else "1/4 per sweep"; the phaser adds its notch count.
std::string phaser_readout(double sync, double rate_hz, double stages);
std::string mod_readout(double sync, double rate_hz, std::string_view per);
std::string_view tremolo_mode(double phase);

float phaser_curve(float p, int c, double center_hz, double depth, double spread);
float flanger_curve(float p, int c, double delay_ms, double depth, double spread, bool through_zero);
float tremolo_curve(float p, int c, double depth, double shape, double phase, double mix);

void phaser_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);
void flanger_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);
void tremolo_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);

}  // namespace plenvor::panels::fx::space
