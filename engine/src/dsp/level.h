// Level conversions and peaks shared by the dynamics processors.
#pragma once

#include <cmath>
#include <cstddef>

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
  return all_lanes(v < splat(limit));
}

// True when all four values are exactly 0: no reduction in dB, a gain of exactly 1.
inline bool all_zero(Lanes v) {
  return all_lanes(v == Lanes{});
}

// linear_to_db and db_to_linear over a run of n values, n a multiple of 4 (the caller's arrays hold
// them): eight at a time through glibc's AVX2 vector maths where the processor has AVX2 and FMA,
// else four at a time. Every value of a run takes the same path, so a result never depends on
// where a run starts.
void linear_to_db_run(const float* in, float* out, size_t n);
void db_to_linear_run(const float* in, float* out, size_t n);

// The shortcuts of the dynamics processors' static curves, over runs of n values (a multiple of 4):
// levels_db_if_loud takes the logarithms only when some level is at or above `quiet` (answering
// whether it did; a caller still treats each group of four wholly below `quiet` as silent), and
// gains_of_reductions writes 10^(-r/20) for every reduction r, skipping the powers when all are 0
// (the result is the same).
bool levels_db_if_loud(const float* levels, float* db, size_t n, float quiet);
void gains_of_reductions(const float* reductions, float* gains, size_t n);

namespace kernels {
void linear_to_db_run_fused(const float* in, float* out, size_t n);
void db_to_linear_run_fused(const float* in, float* out, size_t n);
}  // namespace kernels

// peak_of four pairs at a time, with the same results.
inline Lanes peak_of(Lanes a, Lanes b) {
  const Lanes fa = abs_lanes(a), fb = abs_lanes(b);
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
