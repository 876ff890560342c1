// A parameter glide: a one-pole step toward the target each sample, landing on it exactly once
// it is close enough, so a settled value stays bit-exact. "Close enough" also covers a step too
// small to change a float: near 1 a 20 ms glide would otherwise stall some 3e-5 short.
#pragma once

#include <cmath>
#include <cstddef>

namespace plenvor::dsp {

struct Smoother {
  float value = 0.0f;
  float target = 0.0f;
  float coef = 0.001f;

  // Glides with a time constant of `seconds`.
  void set_time(float seconds, float sample_rate) { coef = 1.0f - std::exp(-1.0f / (seconds * sample_rate)); }
  void jump() { value = target; }
  bool settled() const { return value == target; }

  float step() {
    const float gap = target - value;
    const float next = value + coef * gap;
    value = std::fabs(gap) < 0.0000001f || next == value ? target : next;
    return value;
  }

  // The next `out.size()` values; a settled glide fills them without stepping.
  void run(float* out, size_t n) {
    if (settled()) {
      for (size_t i = 0; i < n; ++i) out[i] = value;
    } else {
      for (size_t i = 0; i < n; ++i) out[i] = step();
    }
  }
};

}  // namespace plenvor::dsp
