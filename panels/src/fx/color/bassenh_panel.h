// The bass enhancer's editor body: a low-frequency graph with the region below the crossover
// shaded, a draggable crossover line, bars of the fundamental and the harmonics added to it, the
// live output and harmonics spectra and a level meter of the added harmonics, above a knob row.
#pragma once

#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

struct BassEnhLayout {
  ImRect top, knobs, picture, graph, meter;
  float knob;
};
BassEnhLayout bassenh_layout(const ImRect& rect);

// x of a frequency on the graph's 20 Hz .. 2 kHz axis.
float bassenh_x(const ImRect& graph, double hz);

// The fundamental and harmonics 2..4 as (frequency Hz, level dB).
std::array<ImVec2, 4> bassenh_bars(double freq, double harmonics, double bass_db, double sample_rate);

void bassenh_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx
