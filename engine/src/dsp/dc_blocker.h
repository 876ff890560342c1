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

// One channel's recursion state while a run is filtered: the state in locals, since the samples
// written could otherwise be the members, which would then be stored and read again in every step.
struct DcRun {
  DcBlocker& dc;
  float pole, last_x, last_y;
  Lanes powers;

  DcRun(DcBlocker& blocker, float p) : dc(blocker), pole(p), last_x(blocker.x1), last_y(blocker.y1) {
    const float p2 = p * p;
    powers = Lanes{p, p2, p2 * p, p2 * p2};
  }

  // Filters the four samples at x in place as a scan, so that the recursion's serial part is one
  // step per four samples.
  void group(float* x) {
    const Lanes tiny = splat(1e-20f), huge = splat(FLT_MAX), zero = {};
    const float p2 = powers[1];
    const Lanes in = load_lanes(x);
    const Lanes before = {last_x, in[0], in[1], in[2]};
    Lanes s = in - before;                                     // differences
    s += pole * __builtin_shufflevector(s, zero, 4, 0, 1, 2);  // + R d[i-1]
    s += p2 * __builtin_shufflevector(s, zero, 4, 5, 0, 1);    // + R^2 (pairs)
    Lanes y = s + powers * last_y;
    const Lanes magnitude = y < zero ? -y : y;
    y = magnitude < tiny ? zero : y;
    if (!all_lanes(magnitude <= huge)) {
      dc.x1 = last_x, dc.y1 = last_y;
      for (size_t i = 0; i < 4; ++i) x[i] = dc.tick(in[i], pole);
      last_x = dc.x1, last_y = dc.y1;
      return;
    }
    store_lanes(x, y);
    last_x = in[3];
    last_y = y[3];
  }
  // Hands the state back and filters the last samples one by one.
  void finish(float* x, size_t n) {
    dc.x1 = last_x, dc.y1 = last_y;
    for (size_t k = 0; k < n; ++k) x[k] = dc.tick(x[k], pole);
  }
};

inline void DcBlocker::run(float* x, size_t n, float pole) {
  DcRun r(*this, pole);
  size_t k = 0;
  for (; k + 4 <= n; k += 4) r.group(x + k);
  r.finish(x + k, n - k);
}

}  // namespace plenvor::dsp
