#include "dsp/ulvo/fx/mod_delay.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/biquad.h"

namespace plenvor::dsp::ulvo::fx {

void ModDelay::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (DelayLine& l : line_) l.size_for_seconds(sample_rate, 0.07);
  write_ = 0;
  phase_ = 0.0f;
}

void ModDelay::reset() {
  for (DelayLine& l : line_) l.clear();
  phase_ = 0.0f;
}

// The mean of the voices' reads; `sines` holds voice i's sweep at lane `first + i`.
float ModDelay::wet(const DelayLine& line, Lanes sines, size_t first, float base, float depth, float dmax) const {
  float sum = 0.0f;
  for (size_t i = 0; i < voices_; ++i) {
    const float d = std::clamp(base + depth * (0.5f * sines[first + i] + 0.5f), 1.0f, dmax);
    sum += line.read(write_, d);
  }
  return sum / static_cast<float>(voices_);
}

void ModDelay::run(std::span<const float> rows, std::span<float> left, std::span<float> right,
                   const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS || line_[0].length() == 0) return;
  const size_t n = std::min(left.size(), right.size());
  const float sr = sample_rate_;
  const float inc = rows[0] / sr, base = sr * rows[2] / 1000.0f, depth = sr * rows[1] / 1000.0f;
  const float feedback = rows[3], mix = rows[4];
  const float dmax = static_cast<float>(line_[0].length()) - 4.0f;
  float phase = phase_, written = 0.0f;
  for (size_t k = 0; k < n; ++k) {
    phase += inc;
    phase = phase >= 1.0f ? phase - 1.0f : phase;
    // Left voices half a cycle apart in lanes 0 and 1, the right ones a quarter behind in 2 and 3.
    const Lanes sines = sin_turns(phase + Lanes{0.0f, 0.5f, 0.25f, 0.75f});
    const float wl = wet(line_[0], sines, 0, base, depth, dmax);
    const float wr = wet(line_[1], sines, 2, base, depth, dmax);
    line_[0].data[write_] = left[k] + feedback * wl + 1e-20f;
    line_[1].data[write_] = right[k] + feedback * wr + 1e-20f;
    written += line_[0].data[write_] + line_[1].data[write_];
    write_ = (write_ + 1) & line_[0].mask;
    left[k] += mix * (wl - left[k]);
    right[k] += mix * (wr - right[k]);
  }
  // A NaN rate or an input fault must not stay in the phase or the lines for good.
  phase_ = phase >= 0.0f && phase < 1.0f ? phase : 0.0f;
  if (!is_finite(written)) reset();
}

}  // namespace plenvor::dsp::ulvo::fx
