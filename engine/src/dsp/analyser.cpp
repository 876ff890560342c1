#include "dsp/analyser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>

namespace plenvor::dsp {

namespace {
// Magnitudes are floored here (-140 dB).
constexpr float FLOOR_MAGNITUDE = 1e-7f;
}  // namespace

Spectrum::Spectrum(size_t n)
    : fft_(fft::made_or_bad_alloc(
          fft::RealTransform<float>::make(std::bit_ceil(std::clamp<size_t>(n, 1, fft::MAX_POINTS))))),
      window_(fft_.size()),
      db_(fft_.size() / 2, FLOOR_DB),
      power_(fft_.size() / 2, FLOOR_MAGNITUDE * FLOOR_MAGNITUDE) {
  const double size = static_cast<double>(window_.size());
  for (size_t i = 0; i < window_.size(); ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / size));
}

void Spectrum::run(const TapRing& ring) {
  const std::span<float> time = fft_.signal();
  ring.latest(time);
  for (size_t i = 0; i < time.size(); ++i) time[i] *= window_[i];
  fft_.forward();
  // 4/N: 2/N for the one-sided spectrum of a sine, times 2 for the window's mean of 1/2. Levels
  // come from the power, so each bin costs one logarithm and no square root.
  const float scale = 4.0f / static_cast<float>(time.size());
  const float scale2 = scale * scale, floor_power = FLOOR_MAGNITUDE * FLOOR_MAGNITUDE;
  const float floor_db = 20.0f * std::log10(FLOOR_MAGNITUDE);
  const auto bins = fft_.spectrum();
  for (size_t i = 0; i < db_.size(); ++i) {
    const float power = scale2 * std::norm(bins[i]);
    const bool floored = !(power > floor_power);
    db_[i] = floored ? floor_db : 10.0f * std::log10(power);
    power_[i] = floored ? floor_power : power;
  }
}

}  // namespace plenvor::dsp
