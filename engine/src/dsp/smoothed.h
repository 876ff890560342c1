// A parameter that glides toward its target one step per sample, so that a change never clicks.
#pragma once

#include <cmath>
#include <cstddef>

namespace plenvor::dsp {

struct Smoothed {
  float value = 0.0f;
  float target = 0.0f;
  float coef = 0.002f;
  bool started = false;  // the first target ever set is taken at once

  void set(float t) {
    target = t;
    if (!started) value = t, started = true;
  }
  // The coefficient of a time constant in seconds: 1 - exp(-1 / (seconds x rate)).
  void set_time(float seconds, float sample_rate) { coef = 1.0f - std::exp(-1.0f / (seconds * sample_rate)); }
  float tick() { return value += (target - value) * coef; }
  void jump() { value = target; }
  // The next target set is taken at once again (a processor's constructor applies its defaults
  // this way, so that the first settings it is handed do not glide from them).
  void unstart() { started = false; }

  // The next n values into `out`. A step that would no longer change the value (near 1 a slow
  // glide stalls some 4e-5 short in float) lands it on the target at that frame, and a value
  // within a millionth of its target lands at the end of the run, so that a settled value is
  // exact and costs a fill instead of a recursion.
  const float* ramp(float* out, size_t n) {
    if (value == target) {
      const float settled = value;  // a local, so that the fill is not read back through `this`
      for (size_t i = 0; i < n; ++i) out[i] = settled;
      return out;
    }
    float v = value;
    size_t i = 0;
    for (; i < n; ++i) {
      const float next = v + (target - v) * coef;
      if (next == v) break;  // stalled: lands here, on the same frame however the runs are cut
      out[i] = v = next;
    }
    if (i < n) v = target;
    for (; i < n; ++i) out[i] = v;
    const float tolerance = 1e-6f * (std::fabs(target) > 1.0f ? std::fabs(target) : 1.0f);
    value = std::fabs(target - v) <= tolerance ? target : v;
    return out;
  }

  // The next n values into `out`, each exactly what tick() gives. Once a tick leaves the value as it
  // was, every later one does too and the rest is a fill, so a settled value costs no recursion
  // and the values never depend on how the frames are split into runs.
  const float* steps(float* out, size_t n) {
    float v = value;
    size_t i = 0;
    for (; i < n; ++i) {
      const float next = v + (target - v) * coef;
      if (next == v) break;
      out[i] = v = next;
    }
    for (; i < n; ++i) out[i] = v;
    value = v;
    return out;
  }
};

}  // namespace plenvor::dsp
