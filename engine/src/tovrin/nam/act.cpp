/*
 * Applies one activation to a buffer in place, choosing it once per call rather than once per
 * value. Those built on tanh run four lanes at a time with a scalar function for the remainder;
 * the piecewise ones use a plain loop over single values.
 */
#include "tovrin/nam/act.h"

#include <cstring>

#include "tovrin/nam/lanes.h"

namespace plenvor::tovrin::nam {

namespace {

using Four = float __attribute__((vector_size(16)));

// Four values at a time through `four`, the rest one by one through `one`.
template <class F4, class F1>
void each(std::span<float> v, F4 four, F1 one) {
  float* p = v.data();
  const size_t n = v.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Four x;
    // Copying in and out lets the span start at any float, without the 16-byte alignment of Four.
    std::memcpy(&x, p + i, sizeof x);
    x = four(x);
    std::memcpy(p + i, &x, sizeof x);
  }
  // Of 10 values, the last two come here. `one` must compute what `four` does, or a result would
  // depend on its position.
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
      each(v, tanh_lanes<Four>, fast_tanh);
      break;
    case Act::Hardtanh:
      each(v, [](float x) {
        // NaN fails both comparisons and passes through.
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
      each(v, sigmoid_lanes<Four>, fast_sigmoid);
      break;
    case Act::SiLU:
      each(
          v, [](Four x) { return x * sigmoid_lanes(x); }, [](float x) { return x * fast_sigmoid(x); });
      break;
    case Act::LeakyHardtanh:
      each(v, [](float x) {
        // The slopes meet the middle part at the limits: 3 gives 1.02 and -3 gives -1.02.
        if (x > 1.0f) return 1.0f + 0.01f * (x - 1.0f);
        if (x < -1.0f) return -1.0f + 0.01f * (x + 1.0f);
        return x;
      });
      break;
  }
}

}  // namespace plenvor::tovrin::nam
