// The amp simulator's editor body: one box per gain stage of the chosen model with its transfer
// curve and the stretch the signal reaches, the tone stack's (and cabinet's) response over the
// output spectrum, the model choice, the cabinet switch and six knobs.
#pragma once

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

struct AmpLayout {
  ImRect top, knobs;
  float knob;
  bool wide;
  ImRect stages, tone;  // A and B
};
AmpLayout amp_layout(const ImRect& rect);

// The model index: rounded half away from zero, clamped to 0..2.
int amp_model(double value);
// The stage boxes of a model (one to three).
std::vector<ImRect> amp_stage_boxes(const ImRect& stages, int model);
// How far each stage's live stretch reaches on the curve's input axis.
float amp_stage_reach(int stage, int model, float drive);
// The smoothed drive: up at once, down 8 % of the way per drawn frame (so its fall depends on
// the frame rate).
float amp_smooth_drive(float stored, float drive, bool live);
// The head's text of the preamp gain: "x16 into V1" at 24 dB.
std::string amp_gain_text(double gain_db);

void amp_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx
