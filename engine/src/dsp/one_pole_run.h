// A one-pole glide over a run of targets, y += (x - y) x c per frame, worked out four frames at a
// time: the recursion is written as y[k] = a y[k-1] + c x[k] with a = 1 - c, and each group of four
// takes the previous group's last value once. The serial chain is one step per four frames; the
// values agree with the frame-by-frame form to within rounding.
#pragma once

#include <cstddef>

#include "dsp/lanes.h"

namespace plenvor::dsp {

struct OnePoleRun {
  float c = 1.0f, a = 0.0f;
  Lanes powers = {};  // a, a^2, a^3, a^4

  explicit OnePoleRun(float coef) : c(coef), a(1.0f - coef) {
    const float a2 = a * a;
    powers = Lanes{a, a2, a2 * a, a2 * a2};
  }

  // out[k] for each target x[k], starting from y; returns the last value. out may be x.
  float run(float y, const float* x, float* out, size_t n) const {
    const float a2 = a * a;
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
      // Four frames of c x, then the within-group prefix: p_k = sum over j <= k of a^(k-j) c x_j.
      Lanes p = load_lanes(x + k) * c;
      p += a * __builtin_shufflevector(p, Lanes{}, 4, 0, 1, 2);
      p += a2 * __builtin_shufflevector(p, Lanes{}, 4, 4, 0, 1);
      const Lanes v = powers * y + p;
      store_lanes(out + k, v);
      y = v[3];
    }
    for (; k < n; ++k) out[k] = y = a * y + c * x[k];
    return y;
  }
};

}  // namespace plenvor::dsp
