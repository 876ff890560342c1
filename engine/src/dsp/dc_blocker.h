// A one-pole DC blocker (high-pass) y = x - x1 + R y1. A value that is not finite (or an output
// that would not be) reads 0 and leaves the state as it was: one bad sample costs only that sample,
// and the DC the blocker was holding back stays held back.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "dsp/lanes.h"

namespace plenvor::dsp {

// The pole of a DC blocker with its corner at `hz`: exp(-2 pi hz / sample rate).
inline float dc_pole(float hz, float sample_rate) { return std::exp(-2.0f * 3.14159265f * hz / sample_rate); }

struct DcBlocker {
  float x1 = 0.0f, y1 = 0.0f;

  float tick(float x, float pole) {
    float y = x - x1 + pole * y1;
    if (!(std::fabs(y) <= FLT_MAX)) return 0.0f;
    if (std::fabs(y) < 1e-20f) y = 0.0f;
    x1 = x;
    y1 = y;
    return y;
  }

  // Filters `n` samples in place, four at a time as a scan, so that the recursion's serial part is
  // one step per four samples (the rest sample by sample). Outputs below 1e-20 read 0. A group
  // holding a non-finite value is redone sample by sample, so that the state steps over it.
  void run(float* x, size_t n, float pole);

  void reset() { x1 = y1 = 0.0f; }
  // Silent input keeps it silent.
  bool at_rest() const { return x1 == 0.0f && y1 == 0.0f; }
};

inline void DcBlocker::run(float* x, size_t n, float pole) {
  const float p2 = pole * pole;
  const Lanes powers = {pole, p2, p2 * pole, p2 * p2};
  const Lanes tiny = splat(1e-20f), huge = splat(FLT_MAX), zero = {};
  // The state in locals: the samples written could otherwise be the members, which would then be
  // stored and read again in every step of the recursion.
  float last_x = x1, last_y = y1;
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Lanes in = load_lanes(x + k);
    const Lanes before = {last_x, in[0], in[1], in[2]};
    Lanes s = in - before;                                     // differences
    s += pole * __builtin_shufflevector(s, zero, 4, 0, 1, 2);  // + R d[i-1]
    s += p2 * __builtin_shufflevector(s, zero, 4, 5, 0, 1);    // + R^2 (pairs)
    Lanes y = s + powers * last_y;
    const Lanes magnitude = y < zero ? -y : y;
    y = magnitude < tiny ? zero : y;
    const auto finite = magnitude <= huge;
    if (!(finite[0] & finite[1] & finite[2] & finite[3])) {
      x1 = last_x, y1 = last_y;
      for (size_t i = 0; i < 4; ++i) x[k + i] = tick(in[i], pole);
      last_x = x1, last_y = y1;
      continue;
    }
    store_lanes(x + k, y);
    last_x = in[3];
    last_y = y[3];
  }
  x1 = last_x, y1 = last_y;
  for (; k < n; ++k) x[k] = tick(x[k], pole);
}

}  // namespace plenvor::dsp
