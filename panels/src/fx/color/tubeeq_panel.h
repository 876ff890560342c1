// The tube EQ's editor body: the response of its low and high sections on a frequency graph with
// draggable gain handles and the live output spectrum, above a two-row knob well.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/filter_display.h"
#include "dsp/param_ref.h"
#include "fx/context.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

// The parameter values the curves depend on, with the stepped choices turned into frequencies.
struct TubeEqValues {
  double low_hz, low_boost, low_atten, high_hz, high_boost, high_bw, cut_hz, high_atten, drive, sample_rate;
};
TubeEqValues tubeeq_values(host::PanelHost& host, double sample_rate);
// The four sections in order: low boost shelf, low cut shelf, high bell, high cut shelf.
std::array<dsp::SectionSpec, 4> tubeeq_sections(const TubeEqValues& v);

// The vertical scale: range +-6, 12 or 18 dB, points per dB and the 0 dB line.
struct TubeEqScale {
  float range, per_db, zero_y;
  float y_of(double db) const;
};
TubeEqScale tubeeq_scale(const TubeEqValues& v, const ImRect& graph);

struct TubeEqLayout {
  ImRect top, knobs, graph;
  float knob, pitch;
};
TubeEqLayout tubeeq_layout(const ImRect& rect);

// x of a frequency on the graph's 16 Hz .. 24 kHz axis.
float tubeeq_x(const ImRect& graph, double hz);
// Points of a response over the graph: sections [first, last) of the four.
std::vector<ImVec2> tubeeq_curve(const TubeEqValues& v, const ImRect& graph, size_t first, size_t last);
// The handle of each gain parameter: (parameter, frequency, centre).
struct TubeEqHandle {
  dsp::ParamRef param;
  double hz;
  ImVec2 at;
};
std::array<TubeEqHandle, 4> tubeeq_handles(const TubeEqValues& v, const ImRect& graph);

void tubeeq_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx
