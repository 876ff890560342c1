#include "tovrin/nam/act.h"

namespace plenvor::tovrin::nam {

namespace {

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
      each(v, [](float x) { return fast_tanh(x); });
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
      each(v, [](float x) { return fast_sigmoid(x); });
      break;
    case Act::SiLU:
      each(v, [](float x) { return x * fast_sigmoid(x); });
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
