// A fourth-order Linkwitz-Riley split of a stereo pair: per channel, two low-pass and two
// high-pass Butterworth sections in cascade at one frequency, run as the lanes
// (low left, low right, high left, high right). Low and high sum to an all-pass.
#pragma once

#include <cstddef>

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
  void recover() {
    first.recover();
    second.recover();
  }
};

// Runs of frames through crossovers, for processors that split a whole run in one pass. Each has a
// plain body (exactly what split() and tick() frame by frame give) and one built for AVX2 with FMA,
// chosen once when the library loads where the processor has them: the fused multiply-adds round
// within a few units in the last place of the plain results.
//
// split_run: out[k] is frame k's split (low left, low right, high left, high right).
void split_run(Crossover& c, const float* left, const float* right, size_t n, Lanes* out);
// three_band_run: `first` gets the low split of each frame and `upper` the split of its high part
// (high_pair) by `high_split`; with an all-pass, `low` gets it applied to `first` (the low parts are
// lanes 0 and 1), else `low` is left alone.
void three_band_run(Crossover& low_split, BiquadLanes* allpass, Crossover& high_split, const float* left,
                    const float* right, size_t n, Lanes* first, Lanes* low, Lanes* upper);

// keyed_three_band_run: three_band_run of the signal (with its all-pass) and of a key (without)
// side by side, with the results of the two calls; the AVX2 body runs both cascades in the two
// halves of 256-bit vectors, so the key's recursions wait on nothing of their own.
struct ThreeBandSplits {
  Crossover* low_split;
  BiquadLanes* allpass;
  Crossover* high_split;
};
void keyed_three_band_run(ThreeBandSplits signal, ThreeBandSplits key, const float* left, const float* right,
                          const float* key_left, const float* key_right, size_t n, Lanes* first, Lanes* low,
                          Lanes* upper, Lanes* key_first, Lanes* key_upper);

namespace kernels {
void keyed_three_band_run_fused(ThreeBandSplits signal, ThreeBandSplits key, const float* left,
                                const float* right, const float* key_left, const float* key_right, size_t n,
                                Lanes* first, Lanes* low, Lanes* upper, Lanes* key_first, Lanes* key_upper);
}  // namespace kernels

namespace kernels {
// The two bodies, for tests that hold them to each other; `fused_available` says whether the
// processor runs the fused ones (calling them elsewhere is an illegal instruction) and they are in
// use: the environment variable PLENVOR_PLAIN_KERNELS keeps the plain ones.
extern const bool fused_available;
void split_run_plain(Crossover& c, const float* left, const float* right, size_t n, Lanes* out);
void split_run_fused(Crossover& c, const float* left, const float* right, size_t n, Lanes* out);
void three_band_run_plain(Crossover& low_split, BiquadLanes* allpass, Crossover& high_split,
                          const float* left, const float* right, size_t n, Lanes* first, Lanes* low,
                          Lanes* upper);
void three_band_run_fused(Crossover& low_split, BiquadLanes* allpass, Crossover& high_split,
                          const float* left, const float* right, size_t n, Lanes* first, Lanes* low,
                          Lanes* upper);
}  // namespace kernels

// What a split's low and high parts sum to (LP² + HP², an all-pass) as one second-order section:
// the Butterworth poles over their mirror-image zeros, b0 = a2, b1 = a1, b2 = 1. The same response
// at a quarter of the work.
Biquad crossover_allpass(float sample_rate, float freq_hz, float q);

// (a0, a1, a0, a1) and (a2, a3, a2, a3): one part of a split, laid out as the input of another.
inline Lanes low_pair(Lanes a) { return __builtin_shufflevector(a, a, 0, 1, 0, 1); }
inline Lanes high_pair(Lanes a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3); }

}  // namespace plenvor::dsp
