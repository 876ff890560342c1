// A delay line of power-of-two length with the masked, linearly interpolated read the space and
// time units share. Sized in prepare (main thread); reads and writes never allocate.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plenvor::dsp::ulvo::fx {

struct RingLine {
  std::vector<float> data;
  size_t mask = 0;

  // At least `min_length` samples, rounded up to a power of two; zeroed.
  void size_for(size_t min_length) {
    data.assign(std::bit_ceil(std::max<size_t>(min_length, 2)), 0.0f);
    mask = data.size() - 1;
  }
  void clear() { std::fill(data.begin(), data.end(), 0.0f); }
  bool ready() const { return !data.empty(); }
  size_t length() const { return data.size(); }

  // The value `delay` samples behind write position `w` (delay >= 0, below the length).
  float read(size_t w, float delay) const {
    // Whole and fractional parts apart, so that long lines keep the fraction's precision.
    const auto whole = static_cast<size_t>(delay);
    const float f = 1.0f - (delay - static_cast<float>(whole));
    const size_t i = data.size() + w - whole - 1;
    const float a = data[i & mask];
    return a + f * (data[(i + 1) & mask] - a);
  }
  void write(size_t w, float v) { data[w & mask] = v; }
};

// An all-pass diffuser over a buffer of any length, with its own wrapping index: y = b[j] - g x,
// b[j] = x + g y.
struct Diffuser {
  std::vector<float> buffer;
  size_t at = 0;

  void size_for(size_t length) {
    buffer.assign(std::max<size_t>(length, 1), 0.0f);
    at = 0;
  }
  void clear() {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    at = 0;
  }
  float tick(float x, float g) {
    const float y = buffer[at] - g * x;
    buffer[at] = x + g * y;
    return y;
  }
  void advance() { at = at + 1 == buffer.size() ? 0 : at + 1; }
};

}  // namespace plenvor::dsp::ulvo::fx
