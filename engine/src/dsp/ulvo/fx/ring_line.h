// The space and time units' delay lines and all-pass diffusers. Sized in prepare (main thread);
// reads and writes never allocate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/lanes.h"
#include "dsp/ulvo/fx/delay_line.h"

namespace plenvor::dsp::ulvo::fx {

// The lines of several seconds (echo, tape) read with the whole and fractional parts of the delay
// kept apart, so the fraction keeps its precision far along the line.
struct RingLine : DelayLine {
  bool ready() const { return !data.empty(); }

  // The value `delay` samples behind write position `w` (delay >= 0, below the length).
  float read(size_t w, float delay) const {
    // Through a signed 32-bit integer: one instruction, where a float to size_t conversion is a
    // branchy sequence (delays are far below 2^31).
    const auto whole = static_cast<int32_t>(delay);
    const float f = 1.0f - (delay - static_cast<float>(whole));
    const size_t i = data.size() + w - static_cast<size_t>(whole) - 1;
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
  // tick and advance over n values in place, a stretch of the buffer at a time: within a stretch
  // every value read was written a whole buffer ago, so four go at once.
  void run(float* x, size_t n, float g) {
    for (size_t k = 0; k < n;) {
      const size_t m = std::min(n - k, buffer.size() - at);
      float* b = buffer.data() + at;
      float* v = x + k;
      size_t i = 0;
      for (; i + 4 <= m; i += 4) {
        const Lanes in = load_lanes(v + i), y = load_lanes(b + i) - g * in;
        store_lanes(b + i, in + g * y);
        store_lanes(v + i, y);
      }
      for (; i < m; ++i) v[i] = tick_at(b + i, v[i], g);
      at = at + m == buffer.size() ? 0 : at + m;
      k += m;
    }
  }

 private:
  static float tick_at(float* b, float x, float g) {
    const float y = *b - g * x;
    *b = x + g * y;
    return y;
  }
};

}  // namespace plenvor::dsp::ulvo::fx
