// A one-pole DC blocker (high-pass) y = x - x1 + R y1 that clears itself when its state stops
// being finite, so one bad sample costs only that sample.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "dsp/level.h"

namespace plenvor::dsp {

// The pole of a DC blocker with its corner at `hz`: exp(-2 pi hz / sample rate).
inline float dc_pole(float hz, float sample_rate) { return std::exp(-2.0f * 3.14159265f * hz / sample_rate); }

struct DcBlocker {
  float x1 = 0.0f, y1 = 0.0f;

  float tick(float x, float pole) {
    float y = x - x1 + pole * y1;
    if (std::fabs(y) < 1e-20f) y = 0.0f;
    x1 = x;
    y1 = y;
    if (!(std::fabs(y) <= FLT_MAX)) x1 = y1 = 0.0f;
    return y;
  }

  void reset() { x1 = y1 = 0.0f; }
};

// The wet path's last steps in the colour compressors: each channel's wet samples through its DC
// blocker, times `gain` (none: unity), mixed into the dry samples held in `io` by the wet share
// `mix`; `peaks` receives each output frame's peak.
inline void block_dc_and_mix(DcBlocker (&dc)[2], float pole, const float* wet_l, const float* wet_r,
                             const float* gain, const float* mix, float* io_l, float* io_r, float* peaks,
                             size_t frames) {
  for (size_t k = 0; k < frames; ++k) {
    const float g = gain ? gain[k] : 1.0f;
    const float yl = g * dc[0].tick(wet_l[k], pole), yr = g * dc[1].tick(wet_r[k], pole);
    io_l[k] = io_l[k] + mix[k] * (yl - io_l[k]);
    io_r[k] = io_r[k] + mix[k] * (yr - io_r[k]);
    peaks[k] = peak_of(io_l[k], io_r[k]);
  }
}

}  // namespace plenvor::dsp
