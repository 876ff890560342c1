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

// The same, lane by lane.
inline Lanes peak_of(Lanes a, Lanes b) {
  const Lanes fa = abs_lanes(a), fb = abs_lanes(b);
  const Lanes larger = fa > fb ? fa : fb;
  return fb != fb ? fa : larger;
}

}  // namespace plenvor::dsp
