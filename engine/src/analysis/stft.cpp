/*
 * Slides a Hann window along the recording and keeps the magnitudes of each frame's real FFT,
 * reusing one transform and its two buffers for all frames.
 */
#include "analysis/stft.h"

#include <cmath>
#include <numbers>

#include "fft/fft.h"

namespace plenvor::analysis {

Stft stft(std::span<const float> x, size_t size, size_t hop) {
  Stft out;
  out.size = size;
  out.hop = hop;
  // Also guards the unsigned subtraction and the division by hop below.
  if (size == 0 || hop == 0 || x.size() < size) return out;

  std::vector<float> window(size);
  for (size_t i = 0; i < size; ++i) {
    window[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size)));
  }
  Result<fft::RealTransform<float>> made = fft::RealTransform<float>::make(size);
  if (!made) return out;
  fft::RealTransform<float>& transform = *made;
  const auto signal = transform.signal();
  const auto spectrum = transform.spectrum();
  // Only whole frames count: 1792 samples with size 1024 and hop 256 give 768 / 256 + 1 = 4.
  out.frames.reserve((x.size() - size) / hop + 1);
  for (size_t start = 0; start + size <= x.size(); start += hop) {
    for (size_t i = 0; i < size; ++i) signal[i] = x[start + i] * window[i];
    transform.forward();
    std::vector<float>& mags = out.frames.emplace_back(size / 2 + 1);
    for (size_t k = 0; k < mags.size(); ++k) mags[k] = std::abs(spectrum[k]);
  }
  return out;
}

}  // namespace plenvor::analysis
