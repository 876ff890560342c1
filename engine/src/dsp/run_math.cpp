#include "dsp/run_math.h"

#include <xmmintrin.h>

#include <cstring>

#include "dsp/lanes.h"

// glibc's vector math library: four-lane functions for the SSE2 calling convention.
extern "C" __m128 _ZGVbN4v_sinf(__m128);
extern "C" __m128 _ZGVbN4v_expf(__m128);
extern "C" __m128 _ZGVbN4v_tanhf(__m128);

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

}  // namespace

void sin_turns(std::span<float> x) { apply<_ZGVbN4v_sinf>(x, 6.28318530717958647692f); }
void exp_run(std::span<float> x) { apply<_ZGVbN4v_expf>(x, 1.0f); }
void tanh_run(std::span<float> x) { apply<_ZGVbN4v_tanhf>(x, 1.0f); }

}  // namespace plenvor::dsp
