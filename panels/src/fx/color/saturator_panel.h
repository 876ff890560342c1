// The saturator's editor body: mode and option pickers, the transfer curve with the reach of the
// live signal, a four-zone drive meter, a sine before and after the curve and the harmonics the
// curve adds to it, and a knob row. Every picture runs the processor's own curve function.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

// The settings that shape the saturator's transfer curve, read once per frame.
struct SatCurve {
  uint8_t mode;
  double drive_db, mix, output_db;
  bool punish, auto_gain;
  float g, o, c;  // drive gain, output gain, compensation

  // o x ((1 - mix) u + mix c shape(mode, g u)).
  float transfer(float u) const;
};
SatCurve sat_curve(host::PanelHost& host, const model::Plugin& snapshot);

struct SatLayout {
  ImRect top, knobs;
  float knob;
  float x_e;                // right end of the mode segments
  ImRect box, column, sine, harmonics;
};
SatLayout sat_layout(const ImRect& rect);

// The transfer curve's 201 points in the box (the curve clamped to +-1.25).
std::vector<ImVec2> sat_transfer_points(const SatCurve& curve, const ImRect& box);
// Amplitudes of harmonics 0..10 of the curve driven by a sine of level `level` (a_0 stored as 0).
std::array<float, 11> sat_harmonics(const SatCurve& curve, float level);
// "THD {:.1} %" of the harmonics.
std::string sat_thd_text(const std::array<float, 11>& a);
// The badge of the drive meter at a smoothed level in dB.
const char* sat_zone(float v);

void saturator_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     FxView& view);

}  // namespace plenvor::panels::fx
