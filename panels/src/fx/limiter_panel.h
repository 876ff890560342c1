// The limiter's editor body: level history with the ceiling as a draggable line, a gain-reduction
// column, loudness and true-peak readouts, three knobs and the look-ahead note.
#pragma once

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "model/plugin.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

struct LimiterLayout {
  ImRect top, knobs;
  float knob;
  float side;     // readout column width: 150 wide, else 104
  ImRect plot;    // P
  ImRect under;   // P below its title row
  ImRect column;  // gain-reduction column
  ImRect readouts;
};
LimiterLayout limiter_layout(const ImRect& rect);

// The ceiling line's y in the plot below its title row (-36 dB at the bottom, +6 at the top).
float limiter_ceiling_y(const ImRect& under, double ceiling_db);
// A readout's value text: one decimal and the unit from -90 up while live, else a dash.
std::string limiter_readout(float value, const char* unit, bool live);
// A true-peak value's colour: red above the ceiling + 0.3 dB.
theme::Rgba limiter_peak_colour(float value, double ceiling_db);
// The look-ahead note's sample count text.
std::string limiter_lookahead(double sample_rate);

void limiter_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                   const dsp::FxTap* tap);

}  // namespace plenvor::panels::fx
