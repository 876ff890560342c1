// One-pole smoothing with separate rising and falling time constants.
#pragma once

#include <cmath>

#include "dsp/lanes.h"

namespace plenvor::dsp {

// The one-pole coefficient of a time constant: exp(-1 / (seconds x sample rate)).
inline float time_coef(float seconds, float sample_rate) { return std::exp(-1.0f / (seconds * sample_rate)); }

// The same for a time in milliseconds, raised to at least 0.01 ms.
inline float ms_coef(float ms, float sample_rate) {
  return time_coef((ms > 0.01f ? ms : 0.01f) * 0.001f, sample_rate);
}

// A detector's state once per run of frames: a value that stopped being finite (after a NaN, an
// infinity or an overflow) starts again from 0, so a bad sample costs only its own moment.
inline float recovered(float state) { return state - state == 0.0f ? state : 0.0f; }

// One step of `value` toward `target`: with `rise` while the target is above the value, else `fall`.
inline float follow(float value, float target, float rise, float fall) {
  const float c = target > value ? rise : fall;
  return target + c * (value - target);
}

// follow() four values at a time, for recursions that run frame after frame: without a branch and
// with a short serial chain. The step is taken as c x value + (1 - c) x target, both candidates
// computed and the one for the target's side kept; (1 - c) x target does not wait for the previous
// step. Agrees with follow() to within rounding; a value at 0 with a target of 0 stays exactly 0.
inline Lanes follow(Lanes value, Lanes target, Lanes rise, Lanes fall) {
  const Lanes up = rise * value + (1.0f - rise) * target;
  const Lanes down = fall * value + (1.0f - fall) * target;
  return target > value ? up : down;
}

}  // namespace plenvor::dsp
