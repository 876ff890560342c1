// The compact sample store: a decoded sample as signed 16-bit values with one 32-bit float scale
// for every 256-frame block of every channel, so each block keeps 16-bit steps relative to its own
// loudest value. Built once off the audio thread by `encode`, never changed afterwards, shared by
// reference count; the audio thread only reads it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/sample_budget.h"

namespace plenvor::dsp::tonnell {

struct Pcm {
  static constexpr size_t BLOCK = 256;
  static constexpr float MAX_STEP = 32767.0f;

  std::vector<int16_t> data;  // channel-major: all frames of channel 0, then channel 1
  std::vector<float> scales;  // channel-major: scale of block b of channel c at c * blocks + b
  size_t frames = 0;
  size_t chans = 0;  // 0, 1 or 2
  size_t blocks = 1;
  float rate = 0.0f;
  bool multi = false;  // the source had two or more channels (also when folded into one)
  SampleShare share;   // what an encoded store holds of the process's sample budget

  // [loader thread] The store of `channels` at `rate`. Two or more channels that agree within
  // 1e-7 everywhere are folded into one stored channel; channels past the second are dropped.
  // Every channel is taken as `frames` (the first one's length) long: a longer one is cut, a
  // shorter one is read as silence past its end. NaN samples become 0 and infinite ones count as
  // the largest finite float, so a block holding one stays finite.
  static Pcm encode(const std::vector<std::vector<float>>& channels, float rate);

  // [audio-thread] One Catmull-Rom interpolated sample of `channel` (clamped to the last stored
  // one) at frame `position`; frames outside the data count as 0. Neither allocates nor locks.
  float read(size_t channel, double position) const {
    if (chans == 0) return 0.0f;
    const size_t c = channel < chans ? channel : chans - 1;
    const double whole = std::floor(position);
    // Beyond two frames on either side everything reads 0; this also keeps huge and NaN positions
    // away from the integer conversion.
    if (!(whole >= -3.0 && whole <= static_cast<double>(frames) + 2.0)) return 0.0f;
    const auto i = static_cast<int64_t>(whole);
    const auto t = static_cast<float>(position - whole);
    const float p0 = at(c, i - 1), p1 = at(c, i), p2 = at(c, i + 1), p3 = at(c, i + 2);
    return p1 + t * (0.5f * (p2 - p0) +
                     t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
  }

  // Bytes held by the values and scales.
  uint64_t memory() const { return 2 * static_cast<uint64_t>(data.size()) + 4 * static_cast<uint64_t>(scales.size()); }

 private:
  float at(size_t c, int64_t i) const {
    if (i < 0 || static_cast<uint64_t>(i) >= frames) return 0.0f;
    const auto u = static_cast<size_t>(i);
    return static_cast<float>(data[c * frames + u]) * scales[c * blocks + u / BLOCK];
  }
};

}  // namespace plenvor::dsp::tonnell
