// Level conversions and peaks shared by the dynamics processors.
#pragma once

#include <cmath>

#include "dsp/lanes.h"

namespace plenvor::dsp {

// Linear amplitude to dB; anything below 0.000000001 (NaN included) reads as -180 dB.
// 20 log10(x) is taken as 20 log10(2) log2(x): the same value, at half the cost of log10.
inline float linear_to_db(float x) { return 6.0205999f * std::log2(x > 1e-9f ? x : 1e-9f); }

inline float db_to_linear(float db) { return exp10f(db / 20.0f); }

// The same, four values at a time, through glibc's vector math library (libmvec). The results
// agree with the scalar forms to within a couple of units in the last place.
Lanes linear_to_db(Lanes x);
Lanes db_to_linear(Lanes db);

// The larger magnitude of two samples; a NaN operand is ignored in favour of the other
// (std::fmax's rule, written out so that it compiles to compares instead of a call).
inline float peak_of(float a, float b) {
  const float fa = std::fabs(a), fb = std::fabs(b);
  const float larger = fa > fb ? fa : fb;  // fb when either is NaN
  return fb != fb ? fa : larger;
}

// True when all four values are below `limit` (a NaN is not below anything): a run of levels
// that surely makes no gain reduction can skip its logarithms.
inline bool all_below(Lanes v, float limit) {
  const LaneMask below = v < splat(limit);
  return (below[0] & below[1] & below[2] & below[3]) != 0;
}

// True when all four values are exactly 0: no reduction in dB, a gain of exactly 1.
inline bool all_zero(Lanes v) {
  const LaneMask zero = v == Lanes{};
  return (zero[0] & zero[1] & zero[2] & zero[3]) != 0;
}

// peak_of four pairs at a time, with the same results.
inline Lanes peak_of(Lanes a, Lanes b) {
  const LaneMask magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  const Lanes fa = reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(a) & magnitude);
  const Lanes fb = reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(b) & magnitude);
  const Lanes larger = fa > fb ? fa : fb;
  return fb != fb ? fa : larger;
}

// out[k] = peak_of(a[k], b[k]) over a run of frames.
inline void peaks_of(const float* a, const float* b, float* out, size_t n) {
  size_t k = 0;
  for (; k + 4 <= n; k += 4) store_lanes(out + k, peak_of(load_lanes(a + k), load_lanes(b + k)));
  for (; k < n; ++k) out[k] = peak_of(a[k], b[k]);
}

}  // namespace plenvor::dsp
