// The three-band compressor's editor body: a frequency plot split at the two crossovers with the
// spectra, each band's threshold line, reduction bar and level bar, the draggable crossovers, and
// the band knob strips with the shared attack and release knobs.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "fx/fx_panel.h"
#include "kit/freq_axis.h"
#include "model/plugin.h"
#include "param/drag_maps.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

struct MultibandLayout {
  ImRect top, knobs;
  float knob, pitch;
  bool wide;  // one knob row from 780 points, else two
};
MultibandLayout multiband_layout(const ImRect& rect);

// The plot's frequency axis (16 Hz to 24 kHz) and level scale (-60 dB 16 points above the
// bottom, 0 dB 30 points below the top).
kit::FreqAxis multiband_axis(const ImRect& top);
float multiband_level_y(const ImRect& top, double db);
// Where the high crossover is drawn: never below 1.5 x the low one.
double multiband_high_drawn(double low, double high);
// The high crossover's drag: along the axis from where the line was drawn at the press.
param::Mapping multiband_high_map(const kit::FreqAxis& axis, double low);

void multiband_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx
