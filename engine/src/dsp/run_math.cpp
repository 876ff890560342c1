#include "dsp/run_math.h"

#include <immintrin.h>

#include <cstring>

#include "dsp/lanes.h"

// glibc's vector math library: four-lane functions for the SSE2 calling convention, and
// eight-lane ones for the AVX2 one.
extern "C" __m128 _ZGVbN4v_sinf(__m128);
extern "C" __m128 _ZGVbN4v_expf(__m128);
extern "C" __m128 _ZGVbN4v_tanhf(__m128);
extern "C" __m128 _ZGVbN4v_log2f(__m128);
extern "C" __m128 _ZGVbN4v_exp10f(__m128);
extern "C" __m256 _ZGVdN8v_tanhf(__m256);
extern "C" __m256 _ZGVdN8v_log2f(__m256);
extern "C" __m256 _ZGVdN8v_exp10f(__m256);

namespace plenvor::dsp {
namespace {

using LaneFn = __m128 (*)(__m128);

// Applies `f` to whole vectors, then to the last partial one through a zero-padded copy.
template <LaneFn f>
void apply(std::span<float> x, float scale) {
  size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) {
    const Lanes v = load_lanes(x.data() + i) * scale;
    store_lanes(x.data() + i, reinterpret_cast<Lanes>(f(reinterpret_cast<__m128>(v))));
  }
  if (i == x.size()) return;
  float part[4] = {};
  std::memcpy(part, x.data() + i, (x.size() - i) * sizeof(float));
  const Lanes v = reinterpret_cast<Lanes>(f(reinterpret_cast<__m128>(load_lanes(part) * scale)));
  store_lanes(part, v);
  std::memcpy(x.data() + i, part, (x.size() - i) * sizeof(float));
}

// Eight values at a time where the processor has AVX2 (decided once, at load time); the rest,
// and everything elsewhere, through the four-lane form.
const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

using WideFn = __m256 (*)(__m256);

// Each eight is read as two fours: callers fill these arrays four values at a time, and a load
// spanning two recent stores cannot take its value from them, so it would wait for both to reach
// the cache.
template <WideFn f>
__attribute__((target("avx2"))) void apply_eights(float* x, size_t n) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_set_m128(_mm_loadu_ps(x + i + 4), _mm_loadu_ps(x + i));
    _mm256_storeu_ps(x + i, f(v));
  }
}

template <LaneFn narrow, WideFn wide>
void apply_widest(std::span<float> x) {
  const size_t eights = HAS_AVX2 ? x.size() & ~size_t{7} : 0;
  apply_eights<wide>(x.data(), eights);
  apply<narrow>(x.subspan(eights), 1.0f);
}

}  // namespace

void sin_turns(std::span<float> x) { apply<_ZGVbN4v_sinf>(x, 6.28318530717958647692f); }
void exp_run(std::span<float> x) { apply<_ZGVbN4v_expf>(x, 1.0f); }
void tanh_run(std::span<float> x) { apply_widest<_ZGVbN4v_tanhf, _ZGVdN8v_tanhf>(x); }
void log2_run(std::span<float> x) { apply_widest<_ZGVbN4v_log2f, _ZGVdN8v_log2f>(x); }
void exp10_run(std::span<float> x) { apply_widest<_ZGVbN4v_exp10f, _ZGVdN8v_exp10f>(x); }

}  // namespace plenvor::dsp
