/*
 * Plays the input back through a lag that grows while stop is up. Both lines are written on each
 * frame, even when the effect is disengaged, so that a stop finds recent sound behind it. prepare
 * must come first: without sized lines run leaves the audio alone.
 */
#include "dsp/ulvo/fx/tape.h"

#include <algorithm>
#include <cmath>

#include "dsp/flush.h"

namespace plenvor::dsp::ulvo::fx {

void Tape::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (RingLine& line : lines_) line.size_for(static_cast<size_t>(std::floor(5.0f * sample_rate)) + 8);
  write_ = 0;
  reset();
}

void Tape::reset() {
  for (RingLine& line : lines_) line.clear();
  lag_ = 0.0f;
  engage_ = 0.0f;
}

void Tape::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (!lines_[0].ready() || p.empty()) return;
  const float stop = std::clamp(p[0], 0.0f, 1.0f);
  const float speed = (1.0f - stop) * (1.0f - stop), step = 1.0f / (0.02f * sample_rate_);
  const auto max_lag = static_cast<float>(lines_[0].length() - 8);
  const bool stopping = stop > 0.001f;
  const size_t n = std::min(left.size(), right.size());
  for (size_t k = 0; k < n; ++k, ++write_) {
    lines_[0].write(write_, flush_small(left[k]));
    lines_[1].write(write_, flush_small(right[k]));
    float wet_gain;
    if (stopping) {
      engage_ = std::min(engage_ + step, 1.0f);
      // At stop = 0.5 speed is 0.25, so the lag grows by 0.75 frames per frame until max_lag holds
      // it.
      lag_ = std::min(lag_ + 1.0f - speed, max_lag);
      wet_gain = (1.0f - stop) * engage_;
    } else {
      engage_ = std::max(engage_ - step, 0.0f);
      if (engage_ <= 0.0f) {
        // The lag is dropped only once the wet part is gone; dropping it earlier would make the
        // read point jump audibly.
        lag_ = 0.0f;
        continue;  // fully disengaged: the frame passes unchanged
      }
      wet_gain = engage_;
    }
    const float delay = lag_ + 1.0f;
    left[k] = left[k] * (1.0f - engage_) + wet_gain * lines_[0].read(write_, delay);
    right[k] = right[k] * (1.0f - engage_) + wet_gain * lines_[1].read(write_, delay);
  }
}

}  // namespace plenvor::dsp::ulvo::fx
