// The drag mappings of the suite's controls. Each maps the start value and the pointer's offset
// from the press position (dx right, dy down, in points) to a new value; holding Shift scales the
// offset by the control's fine factor (a span of 1000 points instead of 190 is a factor of 0.19).
// The quantities a panel passes (spans, factors, bounds, lists) are arguments.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "dsp/registry.h"
#include "kit/freq_axis.h"
#include "widgets/drag.h"

namespace plenvor::panels::param {

using widgets::Mapping;

// (start, dx, dy) -> value, before the fine scaling.
using OffsetMap = std::function<double(double s, double dx, double dy)>;

// The general form of every mapping below: `core` on the offset, scaled by `fine` while Shift is held.
Mapping offset_mapping(OffsetMap core, double fine);

// Positions of the drum-kit panel: "Hz" and "ms" over a positive range logarithmic, "ms" from a
// range that reaches zero quadratic, others linear.
double norm_f(const dsp::ParamSpec& spec, double value);
double denorm_f(const dsp::ParamSpec& spec, double position);
// Position of the analog-style synthesizer panel: "Hz" logarithmic, "ms" cube root, others linear.
double norm_kavra(const dsp::ParamSpec& spec, double value);
// Its inverse; the position is clamped to 0..1.
double denorm_kavra(const dsp::ParamSpec& spec, double position);

// Knobs on the parameter positions: value = denorm(norm(s) - dy / span); Shift uses fine_span.
// Standard knob 190/1000, large knob 260/1200, drum-kit kit knob 190/1000.
Mapping knob_map(const dsp::ParamSpec& spec, double span = 190, double fine_span = 1000);
// Number fields: s - (dy / 110) * step, whole numbers when integral; Shift: 400 points.
Mapping unum_map(double step, bool integral);
// Plain vertical travel: s - dy / span (the percent field 150/600, cards and handles h/5h, ...).
Mapping vertical_map(double span, double fine);
// Plain horizontal travel: s + gain * dx / w (the modulation matrix: gain 2, fine 0.2).
Mapping horizontal_map(double gain, double w, double fine);
// Sideways envelope handles, on the wavetable parameter's own scale, in 32-bit floats.
Mapping env_handle_map(const dsp::ParamSpec& spec, double w);
// Analog-style knob: 170/900 points per range on its own scale.
Mapping skn_map(const dsp::ParamSpec& spec);
// Analog-style filter graph: sideways on the knob scale over w (fine 4w); up and down over h.
Mapping sf_filter_x_map(const dsp::ParamSpec& spec, double w);
Mapping sf_filter_y_map(const dsp::ParamSpec& spec, double h);
Mapping sf_modulation_map(double w);
Mapping sf_controllers_map(double h);
// Envelope times on a cube-root scale of 0..10 s.
Mapping sf_env_time_map(const dsp::ParamSpec& spec, double w, double k);
Mapping sf_env_level_map(double h);
Mapping sf_mixer_map(double w);
Mapping sf_seq_value_map(const dsp::ParamSpec& spec, double w);
// Sequencer steps: whole numbers between the lower bound and 24.
Mapping sf_seq_step_map(double h, double lower_bound);
// A frequency dragged along an axis; Shift has no effect.
Mapping freq_axis_map(const kit::FreqAxis& axis);
Mapping exp_vertical_map();
// Compressor graph: a value range shown over a height; sideways s + dx / w; the ratio handle.
Mapping comp_range_map(double top, double bottom, double height);
Mapping comp_x_map(double w);
Mapping comp_x_neg_map(double w);
Mapping comp_ratio_map(double R, double k);
Mapping clipper_map(double curve_height, double k);
enum class Curve : uint8_t { Linear, Log, Square };
Mapping sknob_map(double lo, double hi, Curve curve, double span);
// Lists of allowed values: notes 16 points per entry, beat steps 22; Shift 60.
Mapping list_map(std::span<const double> entries, double per_entry);
Mapping tn_mic_map(const dsp::ParamSpec& spec);
// Drum-kit pad row knob; `field` picks the rounding ("tune_st", "cents", "choke").
Mapping tn_knob_map(const dsp::ParamSpec& spec, std::string_view field);
// Drum-kit equaliser band point packed as frequency * 1000 + gain + 50.
Mapping tn_eq_map(const kit::FreqAxis& axis, double G, double graph_height, double gain_lo, double gain_hi,
                  double freq_lo, double freq_hi);
Mapping tn_start_map(double width, double k);

}  // namespace plenvor::panels::param
