/*
 * Maps samples through one of nine saturation curves picked by mode, and works out the gain that
 * offsets the loudness a curve adds. `shape` defines every curve for one value; `shape_run` takes
 * the three curves built on a plain tanh four values at a time and hands the rest to `shape`.
 * `comp` runs `shape` over a stored sine, so a changed curve changes its make-up gain too. Nothing
 * is remembered between calls.
 */
#include "dsp/color/saturator/shape.h"

#include <algorithm>
#include <cmath>

#include "dsp/lanes.h"
#include "dsp/tanh_lanes.h"

namespace plenvor::dsp::color::saturator {

float shape(uint8_t mode, float x) {
  const float c = std::clamp(x, -12.0f, 12.0f);
  switch (mode) {
    case MODE_SOFT: return std::tanh(x);
    // Both halves have a slope of one at zero, so they join smoothly, but they level off
    // differently: at 1 above and at -1/0.7, about -1.43, below.
    case MODE_WARM: return x >= 0.0f ? 1.0f - std::exp(-x) : (std::exp(0.7f * x) - 1.0f) / 0.7f;
    case MODE_HARD: return std::clamp(x, -1.0f, 1.0f);
    case MODE_FUZZ: {
      const float t = std::tanh(3.0f * x);
      // A negative base with a fractional exponent would give NaN, so the power is taken of the
      // magnitude and the sign put back.
      return std::copysign(std::pow(std::fabs(t), 0.6f), t);  // a NaN stays NaN
    }
    case MODE_TUBE:
      // tanh(0.3) and 1 - tanh(0.3)^2: zero at zero with a slope of one.
      return (std::tanh(c + 0.3f) - 0.2913126f) / 0.9151371f;
    case MODE_CONSOLE: {
      const float x2 = x * x;
      return x / std::pow(1.0f + std::pow(std::fabs(x), 2.5f), 0.4f) + 0.05f * x2 / (x2 + 1.0f);
    }
    case MODE_TAPE: {
      const float c2 = c * c;
      return std::tanh(c + 0.08f * c2 / (c2 + 1.0f));
    }
    case MODE_PENTODE:
      if (x >= 0.0f) return x / std::pow(1.0f + x * x * x * x, 0.25f);
      return (std::exp(1.8f * std::max(x, -20.0f)) - 1.0f) / 1.8f;
    default: {
      const float u = 2.0f * x + 0.15f;
      // The 0.15 offset makes the curve lopsided. Taking it off again brings zero back to about
      // zero, and the limits become (1 - 0.15) / 2 = 0.425 and (-1 - 0.15) / 2 = -0.575.
      return (u / std::pow(1.0f + std::pow(std::fabs(u), 8.0f), 0.125f) - 0.15f) * 0.5f;
    }
  }
}

void shape_run(uint8_t mode, std::span<const float> in, float* out) {
  const size_t n = in.size(), whole = n / 4 * 4;
  size_t i = 0;
  if (mode == MODE_SOFT) {
    for (; i < whole; i += 4) store_lanes(out + i, tanh_lanes(load_lanes(in.data() + i)));
  } else if (mode == MODE_TUBE) {
    for (; i < whole; i += 4) {
      Lanes c = load_lanes(in.data() + i);
      // A NaN fails both comparisons and passes through unchanged.
      c = c < -12.0f ? splat(-12.0f) : c;
      c = c > 12.0f ? splat(12.0f) : c;
      store_lanes(out + i, (tanh_lanes(c + 0.3f) - 0.2913126f) / 0.9151371f);
    }
  } else if (mode == MODE_TAPE) {
    for (; i < whole; i += 4) {
      Lanes c = load_lanes(in.data() + i);
      c = c < -12.0f ? splat(-12.0f) : c;
      c = c > 12.0f ? splat(12.0f) : c;
      const Lanes c2 = c * c;
      store_lanes(out + i, tanh_lanes(c + 0.08f * c2 / (c2 + 1.0f)));
    }
  }
  // Finishes the last one to three values of the tanh modes (n = 10 leaves two) and does the whole
  // run for the other modes, where i is still 0.
  for (; i < n; ++i) out[i] = shape(mode, in[i]);
}

namespace {

// One cycle of the test sine, 64 points, computed once.
struct TestSine {
  float at[64];
  TestSine() {
    for (int i = 0; i < 64; ++i) at[i] = std::sin(6.2831855f * static_cast<float>(i) / 64.0f);
  }
};
const TestSine TEST_SINE;

}  // namespace

float comp(uint8_t mode, float drive, bool auto_gain) {
  if (!auto_gain) return 1.0f / std::sqrt(drive);
  constexpr float AMPLITUDES[2] = {0.25f, 0.1f};
  constexpr float INPUT_RMS[2] = {0.17677669f, 0.07071068f};  // A / sqrt(2)
  float product = 1.0f;
  for (int a = 0; a < 2; ++a) {
    float sum = 0.0f, squares = 0.0f;
    for (int i = 0; i < 64; ++i) {
      const float s = shape(mode, drive * AMPLITUDES[a] * TEST_SINE.at[i]);
      sum += s;
      squares += s * s;
    }
    const float mean = sum / 64.0f, power = squares / 64.0f;
    // Lopsided curves add a constant offset, which is taken out so that it does not count as
    // loudness. The floor keeps the RMS at 1e-6 or more, so the division below stays finite.
    const float rms = std::sqrt(std::max(power - mean * mean, 1e-12f));
    product *= INPUT_RMS[a] / rms;
  }
  // The square root makes this the geometric mean of the two gains: 0.5 and 0.32 give 0.4.
  return std::clamp(std::sqrt(product), 0.05f, 4.0f);
}

}  // namespace plenvor::dsp::color::saturator
