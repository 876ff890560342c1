// Runs a nonlinearity at 1 to 4 times the host rate for one channel: zero-stuffing and a
// 12th-order Butterworth low-pass up, the same low-pass down; the caller keeps one sample of
// every `factor`. Pass-through until set with a factor of 2 or more; never allocates.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"

namespace plenvor::dsp::color {

struct Oversampler {
  static constexpr int SECTIONS = 6;

  uint64_t factor = 0;  // 0 or 1: pass-through
  Biquad up_sections[SECTIONS];
  Biquad down_sections[SECTIONS];
  float sample_rate = 0.0f;  // the host rate last given to set

  // Clamps the factor to 1..4. Unchanged factor and rate keep the running state (no click);
  // anything else redesigns both filters and restarts them from silence.
  void set(uint64_t new_factor, float new_sample_rate);

  // Sub-sample k of the input x at the oversampled rate: x times the factor at k = 0, zero after.
  float up(float x, uint64_t k) {
    if (factor < 2) return x;
    float v = (k == 0 ? x * static_cast<float>(factor) : 0.0f) + 1e-20f;
    for (Biquad& s : up_sections) v = s.tick(v);
    return v;
  }

  // One oversampled sample through the anti-alias filter; the caller decimates.
  float down(float y) {
    if (factor < 2) return y;
    float v = y + 1e-20f;  // keeps the recursion out of subnormal numbers in silence
    for (Biquad& s : down_sections) v = s.tick(v);
    return v;
  }

  void clear();
};

}  // namespace plenvor::dsp::color
