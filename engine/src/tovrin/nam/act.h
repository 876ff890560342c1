// The activations of the capture networks. Every one rests on a single rational approximation of
// tanh, so no capture network calls a library tanh or exp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plenvor::tovrin::nam {

enum class Act : uint8_t { Tanh, Hardtanh, ReLU, LeakyReLU, Sigmoid, SiLU, LeakyHardtanh };

// The (7, 6) Padé approximant of tanh on x clamped to [-4.97, 4.97], the result clamped to
// [-1, 1]; separate f32 multiplies and adds, one division.
inline float fast_tanh(float x) {
  x = x < -4.97f ? -4.97f : x;
  x = x > 4.97f ? 4.97f : x;
  const float s = x * x;
  const float p = x * (s * (s * (s + 378.0f) + 17325.0f) + 135135.0f);
  const float q = 135135.0f + s * (s * (28.0f * s + 3150.0f) + 62370.0f);
  float y = p / q;
  y = y < -1.0f ? -1.0f : y;
  return y > 1.0f ? 1.0f : y;
}

inline float fast_sigmoid(float x) { return 0.5f + 0.5f * fast_tanh(0.5f * x); }

// Rewrites every value in place with the activation (leaky slopes are 0.01; ReLU maps NaN to 0).
void apply(Act act, std::span<float> values);

}  // namespace plenvor::tovrin::nam
