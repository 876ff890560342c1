// Flush-to-zero and denormals-are-zero for the duration of a scope, so that decaying filters
// and envelopes never slow down on subnormal numbers.
#pragma once

#include <cstddef>

#include "dsp/lanes.h"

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

// dst[k] = src[k], with subnormal values (magnitude below 2^-126) written as 0; four at a time.
inline void copy_flushing_subnormals(const float* src, float* dst, size_t n) {
  constexpr float SMALLEST_NORMAL = 1.17549435e-38f;  // 2^-126
  const LaneMask magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
  const Lanes smallest = splat(SMALLEST_NORMAL);
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Lanes x = load_lanes(src + k);
    const Lanes size = reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(x) & magnitude);
    store_lanes(dst + k, size < smallest ? Lanes{} : x);
  }
  for (; k < n; ++k) dst[k] = (src[k] < 0.0f ? -src[k] : src[k]) < SMALLEST_NORMAL ? 0.0f : src[k];
}

// The largest magnitude a sample from the host keeps: +60 dBFS. Anything louder is no signal but
// a fault (a burst of 1e30 from a broken source); clipped here, it costs its own moment and never
// rings for seconds in a reverb or a feedback loop.
inline constexpr float INPUT_LIMIT = 1000.0f;

// dst[k] = src[k] as a sample the processors may take: subnormal, infinite and NaN samples read as
// 0, finite ones held to +-INPUT_LIMIT. Range tests on the magnitude, four at a time, or eight
// where the processor has AVX2; the same results under denormals-are-zero or without. `src` may be
// `dst`.
// Answers whether any sample came through (is not 0), so that a silent block costs no second pass.
bool copy_host_input(const float* src, float* dst, size_t n);

namespace kernels {
// copy_host_input, eight at a time (AVX2).
bool copy_host_input_fused(const float* src, float* dst, size_t n);
}  // namespace kernels

}  // namespace plenvor::dsp
