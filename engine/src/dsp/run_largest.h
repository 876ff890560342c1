// The largest value of a run, for a processor that hands its traces one summary per run.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "dsp/lanes.h"

namespace plenvor::dsp {

// The largest of the values, NaN ignored (minus infinity when there is none), four at a time.
inline float largest_of(std::span<const float> values) {
  constexpr float NONE = -std::numeric_limits<float>::infinity();
  Lanes most = splat(NONE);
  size_t k = 0;
  for (; k + 4 <= values.size(); k += 4) {
    const Lanes v = load_lanes(values.data() + k);
    most = v > most ? v : most;
  }
  float largest = NONE;
  for (int i = 0; i < 4; ++i) largest = most[i] > largest ? most[i] : largest;
  for (; k < values.size(); ++k) largest = values[k] > largest ? values[k] : largest;
  return largest;
}

// The largest magnitude of two runs of n values each (0 when n is 0), NaN ignored, four at a time
// (one running maximum per run, so the two chains overlap).
inline float largest_magnitude(const float* a, const float* b, size_t n) {
  Lanes most = splat(0.0f), most_b = splat(0.0f);
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Lanes v = abs_lanes(load_lanes(a + k)), w = abs_lanes(load_lanes(b + k));
    most = v > most ? v : most;
    most_b = w > most_b ? w : most_b;
  }
  most = most_b > most ? most_b : most;
  float largest = 0.0f;
  for (int i = 0; i < 4; ++i) largest = most[i] > largest ? most[i] : largest;
  for (; k < n; ++k) {
    const float v = std::fabs(a[k]), w = std::fabs(b[k]);
    largest = v > largest ? v : largest;
    largest = w > largest ? w : largest;
  }
  return largest;
}

}  // namespace plenvor::dsp
