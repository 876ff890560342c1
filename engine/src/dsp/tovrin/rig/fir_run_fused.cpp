// The AVX2 and FMA body of the cabinet FIR (this file alone is built with those instructions).
#include <immintrin.h>

#include "dsp/tovrin/rig/fir_run.h"

namespace plenvor::tovrin::rig::kernels {
namespace {

float dot(const float* taps, const float* hist, size_t n) {
  __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
  size_t k = 0;
  for (; k + 32 <= n; k += 32)
    for (size_t j = 0; j < 4; ++j)
      acc[j] = _mm256_fmadd_ps(_mm256_loadu_ps(taps + k + 8 * j), _mm256_loadu_ps(hist + k + 8 * j), acc[j]);
  for (; k + 8 <= n; k += 8) acc[0] = _mm256_fmadd_ps(_mm256_loadu_ps(taps + k), _mm256_loadu_ps(hist + k), acc[0]);
  const __m256 s8 = _mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3]));
  const __m128 s4 = _mm_add_ps(_mm256_castps256_ps128(s8), _mm256_extractf128_ps(s8, 1));
  const __m128 s2 = _mm_add_ps(s4, _mm_movehl_ps(s4, s4));
  float total = _mm_cvtss_f32(_mm_add_ss(s2, _mm_shuffle_ps(s2, s2, 1)));
  for (; k < n; ++k) total += taps[k] * hist[k];
  return total;
}

// Four outputs at once, from four windows that start one value apart (window j at base + 3 - j):
// each tap vector is loaded once for the four, and two steps run side by side.
void dot4(const float* taps, const float* base, size_t n, float* out) {
  __m256 acc[8];
  for (__m256& a : acc) a = _mm256_setzero_ps();
  size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m256 t0 = _mm256_loadu_ps(taps + k), t1 = _mm256_loadu_ps(taps + k + 8);
    for (size_t j = 0; j < 4; ++j) {
      acc[j] = _mm256_fmadd_ps(t0, _mm256_loadu_ps(base + 3 - j + k), acc[j]);
      acc[4 + j] = _mm256_fmadd_ps(t1, _mm256_loadu_ps(base + 3 - j + k + 8), acc[4 + j]);
    }
  }
  for (size_t j = 0; j < 4; ++j) {
    const __m256 s8 = _mm256_add_ps(acc[j], acc[4 + j]);
    const __m128 s4 = _mm_add_ps(_mm256_castps256_ps128(s8), _mm256_extractf128_ps(s8, 1));
    const __m128 s2 = _mm_add_ps(s4, _mm_movehl_ps(s4, s4));
    float total = _mm_cvtss_f32(_mm_add_ss(s2, _mm_shuffle_ps(s2, s2, 1)));
    for (size_t r = k; r < n; ++r) total += taps[r] * base[3 - j + r];
    out[j] = total;
  }
}

}  // namespace

// Groups of four samples where the write position does not wrap inside the group: their lower
// copies go in first, the sums read the four windows, then the upper copies go in (the windows of
// the group's older samples still read the values those replace).
void fir_run_fused(const FirRun& fir, const float* in, float* out, size_t count) {
  // A lambda of this file, so the loop is instantiated apart from the other body's.
  auto one = [](const float* t, const float* h, size_t n) { return dot(t, h, n); };
  if (!out || fir.n < 16) return fir_loop(fir, in, out, count, one);
  size_t i = 0;
  while (i < count) {
    const size_t pos = *fir.pos;
    if (count - i < 4 || pos < 4) {
      fir_loop(fir, in + i, out + i, 1, one);
      ++i;
      continue;
    }
    for (size_t j = 0; j < 4; ++j) fir.hist[pos - 1 - j] = in[i + j];
    dot4(fir.taps, fir.hist + pos - 4, fir.n, out + i);
    for (size_t j = 0; j < 4; ++j) fir.hist[pos - 1 - j + fir.n] = in[i + j];
    *fir.pos = pos - 4;
    i += 4;
  }
}

}  // namespace plenvor::tovrin::rig::kernels
