// Values that have decayed below 1e-20 become exact zeros, so that delay lines, feedback paths
// and filter states settle to silence instead of lingering in the subnormal range. A value that is
// not finite becomes zero too: one bad input sample must not circulate in a loop for ever.
#pragma once

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/lanes.h"

namespace plenvor::dsp {

inline constexpr float FLUSH_BELOW = 1e-20f;

inline float flush_small(float v) {
  return (v < FLUSH_BELOW && v > -FLUSH_BELOW) || v - v != 0.0f ? 0.0f : v;  // v - v: NaN unless finite
}

inline Lanes flush_small(Lanes v) {
  return ((v < FLUSH_BELOW) & (v > -FLUSH_BELOW)) | (v - v != 0.0f) ? Lanes{} : v;
}

// A section whose two state values are both that small is cleared (at block end).
inline void flush_state(Biquad& b) {
  if (flush_small(b.s1) == 0.0f && flush_small(b.s2) == 0.0f) b.s1 = b.s2 = 0.0f;
}

inline void flush_state(BiquadLanes& b) {
  const LaneMask quiet = (flush_small(b.s1) == 0.0f) & (flush_small(b.s2) == 0.0f);
  b.s1 = quiet ? Lanes{} : b.s1;
  b.s2 = quiet ? Lanes{} : b.s2;
}

}  // namespace plenvor::dsp
