// Flush-to-zero and denormals-are-zero for the duration of a scope, so that decaying filters
// and envelopes never slow down on subnormal numbers.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace plenvor::dsp {

class FlushDenormals {
 public:
#if defined(__SSE__) || defined(__x86_64__)
  FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | FTZ | DAZ); }
  ~FlushDenormals() { _mm_setcsr(saved_); }
#else
  FlushDenormals() = default;
#endif
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

 private:
#if defined(__SSE__) || defined(__x86_64__)
  static constexpr unsigned FTZ = 0x8000;
  static constexpr unsigned DAZ = 0x0040;
  unsigned saved_;
#endif
};

}  // namespace plenvor::dsp
