// Samples made safe to hand on: a value that is not finite becomes 0 and a finite one is held to
// +-limit. Used where samples enter from files (decoded audio) and where an instrument or a capture
// network hands its block to the host, so that no file and no network can put a non-finite or
// absurdly loud sample in front of the host. Four at a time; any thread (no allocation).
#pragma once

#include <cstddef>

#include "dsp/lanes.h"

namespace plenvor::dsp {

// The most a decoded sample keeps: +12 dBFS. A float file may go a little over full scale and
// keeps its shape; a louder one is a fault, and 12 dB stay below the +24 dBFS output ceiling for
// an instrument's own gains.
inline constexpr float DECODED_LIMIT = 4.0f;

// The most an instrument or a capture network hands the host: +24 dBFS.
inline constexpr float OUTPUT_LIMIT = 15.848932f;

// In place over `n` samples; answers whether every one of them was finite.
inline bool hold_samples(float* io, size_t n, float limit) {
  constexpr float LARGEST_FINITE = 3.40282347e38f;
  const Lanes top = splat(limit), bottom = splat(-limit), largest = splat(LARGEST_FINITE);
  LaneMask bad = {};
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Lanes x = load_lanes(io + k);
    const LaneMask finite = abs_lanes(x) <= largest;  // NaN fails
    const Lanes held = x > top ? top : (x < bottom ? bottom : x);
    store_lanes(io + k, reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(held) & finite));
    bad |= ~finite;
  }
  bool clean = (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
  for (; k < n; ++k) {
    const float x = io[k], a = x < 0.0f ? -x : x;
    const bool finite = a <= LARGEST_FINITE;
    io[k] = finite ? (x > limit ? limit : (x < -limit ? -limit : x)) : 0.0f;
    clean &= finite;
  }
  return clean;
}

}  // namespace plenvor::dsp
