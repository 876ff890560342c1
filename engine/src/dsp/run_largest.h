// The largest value of a run, for a processor that hands its traces one summary per run.
#pragma once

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

}  // namespace plenvor::dsp
