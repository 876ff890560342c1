// A windowed FFT analyser that the editor runs over the newest samples of a tap's audio ring to
// draw a spectrum. Editor thread only; it allocates only when made.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "dsp/tap.h"
#include "fft/fft.h"

namespace plenvor::dsp {

class Spectrum {
 public:
  static constexpr float FLOOR_DB = -140.0f;

  // N is the smallest power of two >= n (1 for n <= 1, at most fft::MAX_POINTS); N/2 magnitudes,
  // all at the floor.
  explicit Spectrum(size_t n);

  size_t size() const { return window_.size(); }
  // Analyses the newest N samples of the ring (zeros in front while it holds fewer) through a
  // periodic Hann window and refreshes the magnitudes. No averaging: callers smooth if they wish.
  void run(const TapRing& ring);
  // Bin i (frequency i x rate / N) in dB; a full-scale sine on a bin reads 0 dB.
  std::span<const float> db() const { return db_; }
  // The same bins as power ratios (10^(dB / 10)), for callers that sum bins.
  std::span<const float> power() const { return power_; }

 private:
  fft::RealTransform<float> fft_;
  std::vector<float> window_;
  std::vector<float> db_;
  std::vector<float> power_;
};

}  // namespace plenvor::dsp
