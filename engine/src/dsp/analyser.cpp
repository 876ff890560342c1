#include "dsp/analyser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>

namespace plenvor::dsp {

Spectrum::Spectrum(size_t n)
    : fft_(fft::made_or_bad_alloc(fft::ComplexTransform<float>::make(
          std::bit_ceil(std::clamp<size_t>(n, 1, fft::MAX_POINTS)), fft::Direction::Forward))),
      window_(fft_.size()),
      time_(fft_.size()),
      db_(fft_.size() / 2, FLOOR_DB),
      power_(fft_.size() / 2, 1e-7f * 1e-7f) {
  const double size = static_cast<double>(window_.size());
  for (size_t i = 0; i < window_.size(); ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / size));
}

void Spectrum::run(const TapRing& ring) {
  ring.latest(time_);
  const auto bins = fft_.data();
  for (size_t i = 0; i < time_.size(); ++i) bins[i] = {time_[i] * window_[i], 0.0f};
  fft_.run();
  // 4/N: 2/N for the one-sided spectrum of a sine, times 2 for the window's mean of 1/2.
  const float scale = 4.0f / static_cast<float>(time_.size());
  for (size_t i = 0; i < db_.size(); ++i) {
    const float magnitude = std::max(scale * std::abs(bins[i]), 1e-7f);
    db_[i] = 20.0f * std::log10(magnitude);
    power_[i] = magnitude * magnitude;
  }
}

}  // namespace plenvor::dsp
