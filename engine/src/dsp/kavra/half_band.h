// The analog-style voice's linear-phase half-band decimator: two stages bring the voice from 4x the
// host rate down to it. A run of pairs is filtered eight outputs at a time, each output summing its
// taps in the same order as a lone pair does, so a block and pair by pair give the same samples.
#pragma once

#include <array>
#include <cstddef>

namespace plenvor::dsp::kavra::fx {

// The modified Bessel function of the first kind, order 0, summed as its power series
// 1 + Σ (x²/4)^k / (k!)² until a term falls below 1e-12 of the sum (at most 50 terms).
double bessel_i0(double x);

// The 16 odd taps (offsets ±1, ±3, …, ±31) of the Kaiser-windowed (β 8.6) half-band low-pass,
// normalised so that the taps sum to 1 with the centre tap 0.5.
std::array<float, 16> half_band_coefs();

class HalfBand {
 public:
  // The most pairs one pass filters; longer runs go in several passes.
  static constexpr size_t MAX_PAIRS = 128;

  HalfBand() : coefs_(half_band_coefs()) {}

  // Two consecutive samples at the higher rate in, one at half the rate out; the output lags the
  // newer input by 32 samples of the higher rate.
  float process(float x0, float x1) {
    const float in[2] = {x0, x1};
    float out = 0.0f;
    run(in, &out, 1);
    return out;
  }

  // `pairs` pairs of samples from `in` (2 × pairs values), one output each into `out`.
  void run(const float* in, float* out, size_t pairs);

  void reset() {
    older_.fill(0.0f);
    newer_.fill(0.0f);
  }
  const std::array<float, 16>& coefs() const { return coefs_; }

 private:
  // The older sample of each pair reaches back 31 pairs, the newer one 16 (the centre tap).
  static constexpr size_t OLDER_PAST = 31, NEWER_PAST = 16;

  void pass(const float* in, float* out, size_t pairs);

  std::array<float, 16> coefs_;
  // Past samples first, then the pass's own; eight more so that a last, partial group of eight
  // outputs reads inside the arrays.
  std::array<float, OLDER_PAST + MAX_PAIRS + 8> older_{};
  std::array<float, NEWER_PAST + MAX_PAIRS + 8> newer_{};
};

}  // namespace plenvor::dsp::kavra::fx
