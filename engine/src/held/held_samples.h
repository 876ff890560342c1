// Samples made safe to hand on: a value that is not finite becomes 0 and a finite one is held to
// +-limit. Used where samples enter from files to be played (decoded audio) and where an
// instrument or a capture network hands its block to the host, so that no file and no network can
// put a non-finite or absurdly loud sample in front of the host. Four at a time; any thread (no
// allocation). Kept apart from dsp and assets, which both use it.
#pragma once

#include <cstddef>
#include <cstring>

namespace plenvor::held {

// The most a decoded sample keeps: +12 dBFS. A float file may go a little over full scale and
// keeps its shape; a louder one is a fault, and 12 dB stay below the +24 dBFS output ceiling for
// an instrument's own gains.
inline constexpr float DECODED_LIMIT = 4.0f;

// The most an instrument or a capture network hands the host: +24 dBFS.
inline constexpr float OUTPUT_LIMIT = 15.848932f;

// In place over `n` samples; answers whether every one of them was finite.
inline bool hold_samples(float* io, size_t n, float limit) {
  using Four = float __attribute__((vector_size(16)));
  using FourMask = int __attribute__((vector_size(16)));
  constexpr float LARGEST_FINITE = 3.40282347e38f;
  const Four top = {limit, limit, limit, limit}, bottom = -top;
  const Four largest = {LARGEST_FINITE, LARGEST_FINITE, LARGEST_FINITE, LARGEST_FINITE};
  FourMask bad = {};
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    Four x;
    std::memcpy(&x, io + k, sizeof x);
    const Four magnitude = reinterpret_cast<Four>(reinterpret_cast<FourMask>(x) & 0x7fffffff);
    const FourMask finite = magnitude <= largest;  // NaN fails
    const Four held = x > top ? top : (x < bottom ? bottom : x);
    const Four kept = reinterpret_cast<Four>(reinterpret_cast<FourMask>(held) & finite);
    std::memcpy(io + k, &kept, sizeof kept);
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

}  // namespace plenvor::held
