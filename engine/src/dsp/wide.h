// Eight floats side by side, for the loops built twice with PLENVOR_AVX2_CLONES: one 256-bit vector
// where the processor has AVX2, two 128-bit ones on the baseline. The helpers are always inlined,
// so no such vector crosses a call, whose convention for it differs between the two builds.
#pragma once

#include <cstddef>
#include <cstring>

#include "dsp/flush.h"

namespace plenvor::dsp {

// The compiler notes, at every use in a baseline build, how its ABI would pass such a vector to a
// call; none is ever passed, so the note is off for the files that use these.
#pragma GCC diagnostic ignored "-Wpsabi"

using Wide = float __attribute__((vector_size(32)));
using WideInt = int __attribute__((vector_size(32)));  // what comparisons give

[[gnu::always_inline]] inline Wide load_wide(const float* p) {
  Wide v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void store_wide(float* p, Wide v) { std::memcpy(p, &v, sizeof v); }

[[gnu::always_inline]] inline Wide wide(float v) { return Wide{} + v; }

// flush_small lane by lane: tiny and non-finite values become 0.
[[gnu::always_inline]] inline Wide flush_small(Wide v) {
  const Wide a = reinterpret_cast<Wide>(reinterpret_cast<WideInt>(v) & 0x7fffffff);
  const WideInt keep = (a >= FLUSH_BELOW) & (a <= 3.40282347e38f);  // NaN fails both tests
  return reinterpret_cast<Wide>(reinterpret_cast<WideInt>(v) & keep);
}

// Frames rounded up to whole eight-lane vectors.
constexpr size_t whole_wide(size_t n) { return (n + 7) & ~size_t{7}; }

}  // namespace plenvor::dsp
