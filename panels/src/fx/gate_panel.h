// The noise gate's editor body: a scrolling level history of the input, the gated output and the
// key with a draggable threshold line and an OPEN/CLOSED badge, the sidechain key strip, a
// gain-reduction column and a row of five knobs.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

// Where the gate's pieces lie in a panel rectangle.
struct GateLayout {
  ImRect top;     // picture area
  ImRect knobs;   // knob well
  ImRect plot;    // level history
  ImRect under;   // the history below its title rule
  ImRect column;  // gain-reduction column
  ImRect strip;   // sidechain key strip
  float knob;
};
GateLayout gate_layout(const ImRect& rect);

// The height of the threshold line in the history area for a threshold in dB.
float gate_threshold_y(const ImRect& under, double threshold_db);

// The gain-reduction column's full scale: the range's depth, at least 6 dB.
float gate_gr_scale(double range_db);

// `tap` is the gate's tap, or null before the processor is built.
void gate_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                const dsp::FxTap* tap);

}  // namespace plenvor::panels::fx
