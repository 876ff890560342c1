// A power-of-two delay line with a linearly interpolated read, for the rack's modulated delays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace plenvor::dsp::ulvo::fx {

struct DelayLine {
  std::vector<float> data;
  size_t mask = 0;

  // Sizes the line to the smallest power of two of at least `min_length` samples, zeroed
  // (allocates: main thread).
  void size_for(size_t min_length) {
    size_t length = 1;
    while (length < min_length) length <<= 1;
    data.assign(length, 0.0f);
    mask = length - 1;
  }
  // Room for `seconds` at the rate, plus eight samples of margin for the interpolated reads.
  void size_for_seconds(float sample_rate, double seconds) {
    size_for(static_cast<size_t>(seconds * static_cast<double>(sample_rate)) + 8);
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0f); }
  size_t length() const { return data.size(); }

  // The value `delay` samples (at least 1, below the length) behind write index w.
  float read(size_t w, float delay) const {
    const float at = static_cast<float>(data.size() + w) - delay;
    const size_t i = static_cast<size_t>(at);
    const float f = at - static_cast<float>(i);
    const float a = data[i & mask];
    return a + f * (data[(i + 1) & mask] - a);
  }
};

}  // namespace plenvor::dsp::ulvo::fx
