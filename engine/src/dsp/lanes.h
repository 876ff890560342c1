// Four floats processed side by side in one 128-bit vector; arithmetic and comparisons work lane
// by lane with the same IEEE results as scalar code, and `mask ? a : b` selects lane by lane.
#pragma once

#include <cstring>

namespace plenvor::dsp {

using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));  // what comparisons give; also shuffle orders

inline Lanes splat(float v) { return Lanes{v, v, v, v}; }

inline Lanes load_lanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// |v| lane by lane (the sign bit cleared, so NaN stays NaN).
inline Lanes abs_lanes(Lanes v) {
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & 0x7fffffff);
}

// Frames rounded up to whole vectors; the caller zero-fills the padding it reads.
constexpr size_t whole_lanes(size_t n) { return (n + 3) & ~size_t{3}; }

// Repeats the last of n values (n >= 1) up to whole vectors, so that a pass four frames at a time
// may read past the run; v must hold whole_lanes(n) places.
inline void pad_lanes(float* v, size_t n) {
  for (size_t i = n; i < whole_lanes(n); ++i) v[i] = v[n - 1];
}

}  // namespace plenvor::dsp
