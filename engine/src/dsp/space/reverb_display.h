// What a reverb setting does, without a reverb: the build-up time, the early reflections, the
// pre-delay and the decay time at a frequency, for the reverb panel. An absent `algo` reads as
// classic (0) here.
#pragma once

#include <utility>
#include <vector>

#include "dsp/params.h"

namespace plenvor::dsp::space {

// Seconds the tail takes to build up.
float build_secs(const ParamMap& params);

// The early reflections as (seconds after the pre-delay, level in dB), in table order.
std::vector<std::pair<float, float>> early_taps(const ParamMap& params);

// The pre-delay in seconds at a tempo.
double predelay_secs(const ParamMap& params, double bpm);

// Seconds the tail takes to fall 60 dB at `freq_hz`, at a sample rate.
float rt60(const ParamMap& params, float sample_rate, float freq_hz);

// The classic network's decay time at a frequency (its size and damping as set, each held to
// [0, 1]); the reverb's meter shows it at 500 Hz.
float classic_rt60(float size, float damping, float sample_rate, float freq_hz);

// The one-pole damping coefficient that makes the highs (at min(0.45 x rate, 8 kHz)) decay in
// (1 - 0.85 x damping) of the time, for a loop whose gain per trip has the given log10.
float damping_coef(float log_gain, float damping, float sample_rate);

}  // namespace plenvor::dsp::space
