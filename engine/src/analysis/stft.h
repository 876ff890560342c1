// Magnitude short-time Fourier transform of a mono recording, with a periodic Hann window.
// Offline analysis: worker threads only (allocates, plans transforms).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace plenvor::analysis {

struct Stft {
  // Frame k covers samples [k * hop, k * hop + size): the magnitudes of bins 0 ... size / 2,
  // unscaled.
  std::vector<std::vector<float>> frames;
  size_t size = 0;
  size_t hop = 0;
};

// No frames when there are fewer than `size` samples, when size or hop is 0, or when size is more
// than the largest FFT (fft::MAX_POINTS) or memory runs out.
Stft stft(std::span<const float> x, size_t size, size_t hop);

}  // namespace plenvor::analysis
