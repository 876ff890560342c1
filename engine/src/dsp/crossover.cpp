/*
 * Designs the sections of a stereo band split and runs whole blocks of frames through one split or
 * two chained ones. The public run functions choose between a plain and a fused body by a flag
 * fixed at load time, and both kinds advance the filter state held in the caller's crossovers.
 * Blocks of one stream therefore have to be passed in order.
 */
#include "dsp/crossover.h"

#include <cstdlib>
#include <initializer_list>

namespace plenvor::dsp {

// Both stages get the same designs, so each path is one second-order section applied twice, which
// makes it fourth order.
void Crossover::set(float sample_rate, float freq_hz, float q) {
  Biquad low, high;
  low.set(FilterKind::LowPass, sample_rate, freq_hz, q, 0.0f);
  high.set(FilterKind::HighPass, sample_rate, freq_hz, q, 0.0f);
  for (BiquadLanes* stage : {&first, &second}) {
    stage->set_lane(LOW_LEFT, low);
    stage->set_lane(LOW_RIGHT, low);
    stage->set_lane(HIGH_LEFT, high);
    stage->set_lane(HIGH_RIGHT, high);
  }
}

Biquad crossover_allpass(float sample_rate, float freq_hz, float q) {
  Biquad section;
  section.set(FilterKind::LowPass, sample_rate, freq_hz, q, 0.0f);
  // Only the low-pass's feedback coefficients survive; its own b values are replaced. At 0 Hz the
  // gain is (a2 + a1 + 1) / (1 + a1 + a2) = 1.
  section.b0 = section.a2;
  section.b1 = section.a1;
  section.b2 = 1.0f;
  return section;
}

namespace kernels {

// PLENVOR_PLAIN_KERNELS set (to anything) keeps the plain bodies, so that tests can run both on one
// machine.
const bool fused_available = [] {
  // This runs during static initialisation, when the processor data that `__builtin_cpu_supports`
  // reads may not be filled in yet.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         !std::getenv("PLENVOR_PLAIN_KERNELS");
}();

void split_run_plain(Crossover& c, const float* left, const float* right, size_t n, Lanes* out) {
  for (size_t k = 0; k < n; ++k) out[k] = c.split(left[k], right[k]);
}

void three_band_run_plain(Crossover& low_split, BiquadLanes* allpass, Crossover& high_split,
                          const float* left, const float* right, size_t n, Lanes* first, Lanes* low,
                          Lanes* upper) {
  for (size_t k = 0; k < n; ++k) {
    first[k] = low_split.split(left[k], right[k]);
    // Gives the low band the phase shift that `high_split` puts on the upper bands, so that the
    // bands still add up evenly. Without an all-pass `low` is never touched and may be null.
    if (allpass) low[k] = allpass->tick(first[k]);
    // A first split of (1, 2, 3, 4) goes in as (3, 4, 3, 4), so its high part feeds both the
    // low-pass and the high-pass lanes.
    upper[k] = high_split.split(high_pair(first[k]));
  }
}

}  // namespace kernels

void split_run(Crossover& c, const float* left, const float* right, size_t n, Lanes* out) {
  if (kernels::fused_available)
    kernels::split_run_fused(c, left, right, n, out);
  else
    kernels::split_run_plain(c, left, right, n, out);
}

void three_band_run(Crossover& low_split, BiquadLanes* allpass, Crossover& high_split, const float* left,
                    const float* right, size_t n, Lanes* first, Lanes* low, Lanes* upper) {
  if (kernels::fused_available)
    kernels::three_band_run_fused(low_split, allpass, high_split, left, right, n, first, low, upper);
  else
    kernels::three_band_run_plain(low_split, allpass, high_split, left, right, n, first, low, upper);
}

void keyed_three_band_run(ThreeBandSplits signal, ThreeBandSplits key, const float* left, const float* right,
                          const float* key_left, const float* key_right, size_t n, Lanes* first, Lanes* low,
                          Lanes* upper, Lanes* key_first, Lanes* key_upper) {
  // The paired body covers just this combination; for others the two calls below each choose their
  // own body.
  if (kernels::fused_available && signal.allpass && !key.allpass)
    return kernels::keyed_three_band_run_fused(signal, key, left, right, key_left, key_right, n, first, low,
                                               upper, key_first, key_upper);
  three_band_run(*signal.low_split, signal.allpass, *signal.high_split, left, right, n, first, low, upper);
  // The key has no low output, so null takes its place, which relies on `key.allpass` being null.
  three_band_run(*key.low_split, key.allpass, *key.high_split, key_left, key_right, n, key_first, nullptr,
                 key_upper);
}

}  // namespace plenvor::dsp
