// The four-stage zero-delay-feedback ladder low-pass of the analog-style voice: one saturated
// input, four linear trapezoidal one-pole stages, feedback from the fourth. `response` is the
// linear ladder's magnitude, shared by the voice's documentation of its curve and the panel.
#pragma once

#include <array>
#include <cmath>

#include "dsp/kavra/osc.h"

namespace plenvor::dsp::kavra::ladder {

// tan(π × clamp(cutoff/rate, 1e-6, 0.49)) in f64, rounded to f32.
inline float warped(float cutoff, float rate) {
  double r = static_cast<double>(cutoff) / static_cast<double>(rate);
  r = r < 0.000001 ? 0.000001 : r > 0.49 ? 0.49 : r;
  return static_cast<float>(std::tan(3.141592653589793 * r));
}

struct Ladder {
  double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;

  // One sample through the ladder with feedback k and bass compensation comp; the four taps
  // (6, 12, 18 and 24 dB per octave).
  std::array<float, 4> tick(float x, float cutoff, float rate, float k, float comp) {
    return tick_warped(x, warped(cutoff, rate), k, comp);
  }

  // The same with g = warped(cutoff, rate) already known.
  std::array<float, 4> tick_warped(float x, float g_f, float k, float comp) {
    const double g = g_f;
    const double G = g / (1.0 + g);
    const double h = 1.0 / (1.0 + g);
    const double G2 = G * G;
    const double S = h * (G2 * G * s1 + G2 * s2 + G * s3 + s4);
    const double kd = k;
    const auto u = static_cast<float>(((1.0 + kd * comp) * x - kd * S) / (1.0 + kd * G2 * G2));
    double a = osc::soft_sat(u);
    std::array<float, 4> taps;
    double* s[4] = {&s1, &s2, &s3, &s4};
    for (int i = 0; i < 4; ++i) {
      const double d = G * (a - *s[i]);
      const double y = *s[i] + d;
      *s[i] = y + d;
      taps[i] = static_cast<float>(y);
      a = y;
    }
    return taps;
  }

  void reset() { s1 = s2 = s3 = s4 = 0.0; }

  // The linear ladder's magnitude at `freq` for tap `tap` (0..3; above 3 gives the fourth).
  static float response(int tap, float freq, float cutoff, float rate, float k, float comp);
};

}  // namespace plenvor::dsp::kavra::ladder
