#include "tovrin/nam/act.h"

#include <cstring>

namespace plenvor::tovrin::nam {

namespace {

using Four = float __attribute__((vector_size(16)));

Four splat(float v) { return Four{v, v, v, v}; }

// fast_tanh on four values side by side, lane for lane the same IEEE operations.
Four tanh_four(Four x) {
  x = x < splat(-4.97f) ? splat(-4.97f) : x;
  x = x > splat(4.97f) ? splat(4.97f) : x;
  const Four s = x * x;
  const Four p = x * (s * (s * (s + 378.0f) + 17325.0f) + 135135.0f);
  const Four q = 135135.0f + s * (s * (28.0f * s + 3150.0f) + 62370.0f);
  Four y = p / q;
  y = y < splat(-1.0f) ? splat(-1.0f) : y;
  return y > splat(1.0f) ? splat(1.0f) : y;
}

Four sigmoid_four(Four x) { return 0.5f + 0.5f * tanh_four(0.5f * x); }

// Four values at a time through `four`, the rest one by one through `one`.
template <class F4, class F1>
void each(std::span<float> v, F4 four, F1 one) {
  float* p = v.data();
  const size_t n = v.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Four x;
    std::memcpy(&x, p + i, sizeof x);
    x = four(x);
    std::memcpy(p + i, &x, sizeof x);
  }
  for (; i < n; ++i) p[i] = one(p[i]);
}

// One loop per activation, so that each vectorises on its own.
template <class F>
void each(std::span<float> v, F f) {
  float* p = v.data();
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) p[i] = f(p[i]);
}

}  // namespace

void apply(Act act, std::span<float> v) {
  switch (act) {
    case Act::Tanh:
      each(v, tanh_four, fast_tanh);
      break;
    case Act::Hardtanh:
      each(v, [](float x) {
        x = x < -1.0f ? -1.0f : x;
        return x > 1.0f ? 1.0f : x;
      });
      break;
    case Act::ReLU:
      each(v, [](float x) { return x > 0.0f ? x : 0.0f; });
      break;
    case Act::LeakyReLU:
      each(v, [](float x) { return x > 0.0f ? x : 0.01f * x; });
      break;
    case Act::Sigmoid:
      each(v, sigmoid_four, fast_sigmoid);
      break;
    case Act::SiLU:
      each(
          v, [](Four x) { return x * sigmoid_four(x); }, [](float x) { return x * fast_sigmoid(x); });
      break;
    case Act::LeakyHardtanh:
      each(v, [](float x) {
        if (x > 1.0f) return 1.0f + 0.01f * (x - 1.0f);
        if (x < -1.0f) return -1.0f + 0.01f * (x + 1.0f);
        return x;
      });
      break;
  }
}

}  // namespace plenvor::tovrin::nam
