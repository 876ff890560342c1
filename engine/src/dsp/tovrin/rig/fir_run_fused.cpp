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

// A group's eight outputs: one aligned history load per row feeds eight products, one per output,
// each into its own accumulator; the eight sums are then folded into one vector and stored.
void group(const FirRun& fir, size_t p, float* out) {
  static_assert(GROUP == 8);
  __m256 acc[8];
  for (__m256& a : acc) a = _mm256_setzero_ps();
  const float* h = fir.hist + p;
  const float* t = fir.shifted;
  for (size_t m = 0, rows = shifted_rows(fir.n); m < rows; ++m, h += 8, t += 64) {
    const __m256 x = _mm256_load_ps(h);
    for (size_t j = 0; j < 8; ++j) acc[j] = _mm256_fmadd_ps(_mm256_load_ps(t + 8 * j), x, acc[j]);
  }
  const __m256 a01 = _mm256_hadd_ps(acc[0], acc[1]), a23 = _mm256_hadd_ps(acc[2], acc[3]);
  const __m256 a45 = _mm256_hadd_ps(acc[4], acc[5]), a67 = _mm256_hadd_ps(acc[6], acc[7]);
  const __m256 q0 = _mm256_hadd_ps(a01, a23), q1 = _mm256_hadd_ps(a45, a67);
  // q0 holds outputs 0-3 from the low halves, then 0-3 from the high halves; q1 the same of 4-7.
  const __m256 sums = _mm256_add_ps(_mm256_permute2f128_ps(q0, q1, 0x20), _mm256_permute2f128_ps(q0, q1, 0x31));
  _mm256_storeu_ps(out, sums);
}

}  // namespace

void fir_run_fused(const FirRun& fir, const float* in, float* out, size_t count) {
  // Lambdas of this file, so the loop is instantiated apart from the other body's.
  fir_loop(
      fir, in, out, count, [](const float* t, const float* h, size_t n) { return dot(t, h, n); },
      [](const FirRun& f, size_t p, float* o) { group(f, p, o); });
}

}  // namespace plenvor::tovrin::rig::kernels
