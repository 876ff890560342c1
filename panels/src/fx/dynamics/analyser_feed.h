// A spectrum trace of a tap's audio ring for the dynamics panels: the analyser is fed once per
// frame and, unless it is silent, drawn as a filled trace with a line.
#pragma once

#include <cstddef>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "kit/analyzer.h"
#include "kit/freq_axis.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::dynamics {

struct SpectrumLook {
  theme::Rgba fill_top, fill_base, line;
  float line_width;
};

// Feeds `analyzer` from the ring (bins over the axis, the frame's time step at most 0.1 s, tilt in
// dB per octave) and draws it over `rect` from -84 to -6 dB, filled down to base_y.
void spectrum(ui::Ui& ui, kit::Analyzer& analyzer, const dsp::TapRing& ring, float sample_rate,
              const kit::FreqAxis& axis, const ImRect& rect, size_t bins, float tilt, const SpectrumLook& look,
              float base_y);

}  // namespace plenvor::panels::fx::dynamics
