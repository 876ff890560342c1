// The sum of products of two float runs, four lanes at a time with two accumulators, so the
// correlation loops of the period detector run at vector speed without -ffast-math.
#pragma once

#include <cstddef>

#include "dsp/lanes.h"

namespace plenvor::dsp::tune {

inline float dot(const float* a, const float* b, size_t n) {
  Lanes s0{}, s1{};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    s0 += load_lanes(a + i) * load_lanes(b + i);
    s1 += load_lanes(a + i + 4) * load_lanes(b + i + 4);
  }
  for (; i + 4 <= n; i += 4) s0 += load_lanes(a + i) * load_lanes(b + i);
  s0 += s1;
  float sum = (s0[0] + s0[1]) + (s0[2] + s0[3]);
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace plenvor::dsp::tune
