// Values that have decayed below 1e-20 become exact zeros, so that delay lines, feedback paths
// and filter states settle to silence instead of lingering in the subnormal range. A value that is
// not finite becomes zero too: one bad input sample must not circulate in a loop for ever.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/lanes.h"

namespace plenvor::dsp {

inline constexpr float FLUSH_BELOW = 1e-20f;

inline float flush_small(float v) {
  // On the magnitude's bits (ordered as the values are) one unsigned range test, branch free:
  // kept when 1e-20 <= |v| < infinity; NaN lies above infinity.
  constexpr uint32_t LOW = std::bit_cast<uint32_t>(FLUSH_BELOW), INF = 0x7f800000u;
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  const uint32_t keep = (bits & 0x7fffffffu) - LOW < INF - LOW ? ~0u : 0u;
  return std::bit_cast<float>(bits & keep);
}

inline Lanes flush_small(Lanes v) {
  const Lanes a = abs_lanes(v);
  const LaneMask keep = (a >= FLUSH_BELOW) & (a <= 3.40282347e38f);  // NaN fails both tests
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & keep);
}

// What a long memory takes (a delay line, a reverb's network, a vocoder's band envelopes) is held
// to +-MEMORY_LIMIT (+24 dBFS): a louder moment passes the dry path as it came, but its echoes and
// tails never ring on above that level for seconds.
inline constexpr float MEMORY_LIMIT = 15.848932f;

inline float held_for_memory(float v) {
  return v > MEMORY_LIMIT ? MEMORY_LIMIT : (v < -MEMORY_LIMIT ? -MEMORY_LIMIT : v);
}

inline Lanes held_for_memory(Lanes v) {
  const Lanes top = splat(MEMORY_LIMIT), bottom = splat(-MEMORY_LIMIT);
  return v > top ? top : (v < bottom ? bottom : v);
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
