// One-pole smoothing with separate rising and falling time constants.
#pragma once

#include <cmath>
#include <cstddef>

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

// follow() lane by lane: the same value in each lane, without a branch on the comparison.
inline Lanes follow(Lanes value, Lanes target, float rise, float fall) {
  const Lanes c = target > value ? splat(rise) : splat(fall);
  return target + c * (value - target);
}

// follow() over a run: out[k] is the value after target k, from `value` before the run; answers
// the last value. Built for AVX2 with FMA where the processor has them (two frames per step with
// no comparison on the serial chain; rounding within a few units in the last place of the
// targets), else follow() itself.
float follow_run(float value, const float* targets, float* out, size_t n, float rise, float fall);

namespace kernels {
float follow_run_plain(float value, const float* targets, float* out, size_t n, float rise, float fall);
float follow_run_fused(float value, const float* targets, float* out, size_t n, float rise, float fall);
}  // namespace kernels

// A one-pole smoother with one fixed coefficient over a run: out[k] = targets[k] + c x (out[k - 1] -
// targets[k]), from `value` before the run; answers the last value. The recursion is linear, so it
// runs four frames at a time as a prefix sum (out = c^(j+1) x value + the sum of c^(j-i) (1 - c)
// targets[i]): the serial chain is one multiply-add per four frames instead of per frame. Agrees with
// the frame-by-frame form to within rounding; a value and targets of 0 stay exactly 0.
inline float smooth_run(float value, const float* targets, float* out, size_t n, float c) {
  const float c2 = c * c;
  const Lanes powers = {c, c2, c2 * c, c2 * c2};
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Lanes x = (1.0f - c) * load_lanes(targets + k);
    x += c * __builtin_shufflevector(x, Lanes{}, 4, 0, 1, 2);
    x += c2 * __builtin_shufflevector(x, Lanes{}, 4, 4, 0, 1);
    const Lanes y = x + powers * value;
    store_lanes(out + k, y);
    value = y[3];
  }
  for (; k < n; ++k) out[k] = value = targets[k] + c * (value - targets[k]);
  return value;
}

}  // namespace plenvor::dsp
