// The dynamics panels built on the dynamics kit: compressor, de-esser, transient shaper, stereo
// imager and chorus. Each draws its plug-in's editor body for one frame and writes parameter
// values only; the layouts and the pure pictures are exposed for tests.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::dynamics {

// The colour at an opacity given as a byte of 255, premultiplied.
theme::Rgba opacity(theme::Rgba c, int a);
// ASCII letters in upper case, for captions built from value texts.
std::string upper(std::string text);

// Both compressor pictures share one scale: -60 dB to +6 dB.
inline constexpr float COMP_LO = -60, COMP_HI = 6;

struct CompLayout {
  ImRect top, knobs;
  float knob;
  ImRect graph;    // transfer graph G
  ImRect history;  // history H
  ImRect plot;     // H below its title row
  ImRect column;   // gain-reduction column
  ImRect strip;    // the sidechain key strip
};
CompLayout comp_layout(const ImRect& rect);
// The output level of the transfer curve: the input less the compressor's reduction, plus make-up.
float comp_transfer_db(float in_db, float threshold, float ratio, float knee, float makeup);
// The graph's position of an input (x) or output (y) level in dB.
ImVec2 comp_point(const ImRect& graph, float in_db, float out_db);
// The static curve: 161 inputs from -60 to +6 dB, outputs clamped to 20 points beyond the graph.
std::vector<ImVec2> comp_curve(const ImRect& graph, float threshold, float ratio, float knee, float makeup);
// The history's threshold line.
float comp_threshold_y(const ImRect& plot, double threshold_db);

void comp_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                const dsp::FxTap* tap);

struct DeesserLayout {
  ImRect top, knobs;
  float knob;
  ImRect spectrum, column;
};
DeesserLayout deesser_layout(const ImRect& rect);
// Analyser bins for a spectrum width: half the width, 64 to 560.
size_t deesser_bins(float width);
// The sibilance meter's y of a level in dB over the picture area.
float sibilance_y(const ImRect& top, float db);

void deesser_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

struct TransientLayout {
  ImRect top, knobs;
  float knob;
  ImRect hit, history;
  float plot_left, plot_width;
  float strip_top, strip_bottom;  // the gain strip of the history
};
TransientLayout transient_layout(const ImRect& rect);
// The model hit: n = floor(w / 1.5) (at least 1) + 1 points of the unshaped (first) and shaped
// (second) curves as values 0..1.
struct HitCurves {
  std::vector<float> u, plain, shaped;
};
HitCurves hit_curves(float width, double attack_db, double sustain_db);

void transient_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     const dsp::FxTap* tap);

struct ImagerLayout {
  ImRect top, knobs;
  float knob;
  ImRect scope, right;
  float x0, x1;  // the right area's inner span
};
ImagerLayout imager_layout(const ImRect& rect);
// The width picture's centre and radius.
struct WidthPicture {
  ImVec2 centre;
  float radius;
};
WidthPicture width_picture(const ImagerLayout& l);
// The sector's half angle (radians from straight up) for a width.
float width_angle(double width);
// The MONO BELOW knob's text.
std::string mono_below_text(double hz);

void imager_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

struct ChorusAxis {
  double step, lo, hi;
};
ChorusAxis chorus_axis(double depth_ms, double delay_ms);
// The header's value text.
std::string chorus_header(double rate_hz, double depth_ms, double feedback);
ImRect chorus_plot(const ImRect& rect);

void chorus_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                  const dsp::FxTap* tap);

// The basic synth: three columns (oscillator, envelope, filter) over one row of seven knobs.
struct SynthLayout {
  ImRect top, knobs;
  float knob;
  float cw;              // column width
  ImRect columns[3];     // oscillator, envelope, filter
};
SynthLayout synth_layout(const ImRect& rect);
// The oscillator's ideal wave over the scope box: n + 1 points with n = max(floor(w / 1.5), 1).
std::vector<ImVec2> synth_wave(const ImRect& scope, int wave);
// The scope of the synth's output over the scope box: its newest 2048 values from their first
// rising zero crossing among the first 1024 (else from the first), 960 points scaled to the peak;
// empty while the output is silent (peak 0.0001 or below).
std::vector<ImVec2> synth_scope(const dsp::FxTap& tap, const ImRect& scope);
// The amplitude envelope's points over the plot for attack, decay and release in ms and sustain.
std::vector<ImVec2> synth_envelope(const ImRect& plot, double a, double d, double s, double r);
// The filter column's 0 dB line, the y of a response value and the handle's position.
struct SynthFilterScale {
  ImRect column;
  float top_h;  // the height of the picture area T
  float zero_y() const { return column.Min.y + 0.4f * top_h; }
  float y_of(double db) const;
  ImVec2 handle(double cutoff, double resonance) const;
  // The frequency of an x across the column (30 Hz to 20 kHz).
  double freq_at(float x) const;
};
SynthFilterScale synth_filter_scale(const ImRect& rect);
// The low-pass curve at the x positions, from the engine's display of the synth's filter section.
std::vector<ImVec2> synth_filter_curve(const SynthFilterScale& s, double cutoff, double q, double sample_rate,
                                       std::span<const float> xs);
// The drags of the filter handle: cutoff sideways along the axis, resonance up and down.
double synth_cutoff_drag(const SynthFilterScale& s, double start, double dx);
double synth_resonance_drag(double start, double dy);

void synth_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);

}  // namespace plenvor::panels::fx::dynamics
