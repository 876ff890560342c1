/*
 * Evaluates the transfer function on the unit circle with the saturator taken as linear, starting
 * from the same warped coefficient that `tick` uses.
 */
#include "dsp/kavra/ladder.h"

#include <algorithm>
#include <complex>

namespace plenvor::dsp::kavra::ladder {

float Ladder::response(int tap, float freq, float cutoff, float rate, float k, float comp) {
  using C = std::complex<double>;
  const double g = warped(cutoff, rate);
  const double w = 2.0 * 3.141592653589793 * std::min(static_cast<double>(freq) / rate, 0.4999);
  const C z1 = std::polar(1.0, -w);
  const C h1 = g * (1.0 + z1) / ((1.0 + g) - (1.0 - g) * z1);
  const C h2 = h1 * h1;
  const C taps[4] = {h1, h2, h1 * h2, h2 * h2};
  const double kd = k;
  // Feedback leaves the fourth stage, so all taps share one denominator. At 0 Hz h1 is 1: k = 1
  // with comp = 0 gives 0.5.
  return static_cast<float>((1.0 + kd * comp) * std::abs(taps[std::clamp(tap, 0, 3)]) /
                            std::abs(1.0 + kd * taps[3]));
}

}  // namespace plenvor::dsp::kavra::ladder
