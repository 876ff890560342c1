// Eight reads of two adjacent samples each (a line's earlier and later sample around a fractional
// delay), for the loops built twice with PLENVOR_AVX2_CLONES: each pair comes in one 8-byte load.
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "dsp/lanes.h"
#include "dsp/wide.h"

namespace plenvor::dsp {

// For the eight places, the sample there (earlier) and the one after it (later), each pair in one load.
[[gnu::always_inline]] inline void read_pairs(const float* base, const int* places, Wide& earlier, Wide& later) {
  // Two adjacent floats as the low half of a vector; memcpy, since a float's place need not suit a
  // wider type's alignment (it compiles to the same single 8-byte load).
  const auto pair = [base](int at) {
    __m128d v = _mm_setzero_pd();
    std::memcpy(&v, base + at, 2 * sizeof(float));
    return v;
  };
  const auto two = [&pair, places](int a, int b) {
    return reinterpret_cast<Lanes>(_mm_castpd_ps(_mm_unpacklo_pd(pair(places[a]), pair(places[b]))));
  };
  const Wide first = __builtin_shufflevector(two(0, 1), two(4, 5), 0, 1, 2, 3, 4, 5, 6, 7);
  const Wide second = __builtin_shufflevector(two(2, 3), two(6, 7), 0, 1, 2, 3, 4, 5, 6, 7);
  earlier = __builtin_shufflevector(first, second, 0, 2, 8, 10, 4, 6, 12, 14);
  later = __builtin_shufflevector(first, second, 1, 3, 9, 11, 5, 7, 13, 15);
}

}  // namespace plenvor::dsp
