// A fourth-order Linkwitz-Riley split of a stereo pair: per channel, two low-pass and two
// high-pass Butterworth sections in cascade at one frequency, run as the lanes
// (low left, low right, high left, high right). Low and high sum to an all-pass.
#pragma once

#include "dsp/biquad_lanes.h"

namespace plenvor::dsp {

struct Crossover {
  static constexpr int LOW_LEFT = 0, LOW_RIGHT = 1, HIGH_LEFT = 2, HIGH_RIGHT = 3;

  BiquadLanes first, second;  // the two sections of each cascade

  // Designs every section at the frequency with Q q; the running state is kept.
  void set(float sample_rate, float freq_hz, float q);

  // Splits one frame given as lanes (left, right, left, right).
  Lanes split(Lanes lrlr) { return second.tick(first.tick(lrlr)); }
  Lanes split(float left, float right) { return split(Lanes{left, right, left, right}); }

  void reset() {
    first.reset();
    second.reset();
  }
};

// (a0, a1, a0, a1) and (a2, a3, a2, a3): one part of a split, laid out as the input of another.
#if defined(__clang__)  // the fuzz build
inline Lanes low_pair(Lanes a) { return __builtin_shufflevector(a, a, 0, 1, 0, 1); }
inline Lanes high_pair(Lanes a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3); }
#else
inline Lanes low_pair(Lanes a) { return __builtin_shuffle(a, LaneMask{0, 1, 0, 1}); }
inline Lanes high_pair(Lanes a) { return __builtin_shuffle(a, LaneMask{2, 3, 2, 3}); }
#endif

}  // namespace plenvor::dsp
