/*
 * Evaluates the clip curve for a single amplitude, keeping no state between calls.
 */
#include "dsp/classic/clip_curve.h"

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::classic {

float clip_transfer(float x, float ceiling, float shape) {
  const float k = std::clamp(shape, 0.0f, 1.0f) * ceiling;
  // A knee this narrow becomes a hard clip, which also keeps the division by k away from zero.
  if (!(k >= 0.000001f)) return std::min(x, ceiling);
  const float t = ceiling - k;
  // The tanh leaves t with slope 1, so the join has no corner. Ceiling 1 and shape 0.3 give t =
  // 0.7, and x = 1 comes out near 0.93.
  const float y = x <= t ? x : t + k * std::tanh((x - t) / k);
  return std::min(y, ceiling);
}

}  // namespace plenvor::dsp::classic
