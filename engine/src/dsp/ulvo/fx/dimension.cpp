/*
 * Writes the input into one line per channel and adds four sine-swept reads of it back to the dry
 * signal. One phase drives all the taps, at different rates and offsets, and carries over between
 * blocks.
 */
#include "dsp/ulvo/fx/dimension.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/biquad.h"

namespace plenvor::dsp::ulvo::fx {

void Dimension::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (DelayLine& l : line_) l.size_for_seconds(sample_rate, 0.06);
  write_ = 0;
}

void Dimension::reset() {
  for (DelayLine& l : line_) l.clear();
}

void Dimension::run(std::span<const float> rows, std::span<float> left, std::span<float> right,
                    const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS || line_[0].length() == 0) return;
  const size_t n = std::min(left.size(), right.size());
  const float sr = sample_rate_, inc = rows[1] / sr, mix = rows[2];
  const float m = 0.0035f * rows[0] * sr;  // sweep depth in samples
  float phase = phase_;
  for (size_t k = 0; k < n; ++k) {
    phase += inc;
    phase = phase >= 1.0f ? phase - 1.0f : phase;
    line_[0].data[write_] = left[k];
    line_[1].data[write_] = right[k];
    // At 48 kHz with an amount of 1 the taps centre on 288, 480, 672 and 864 samples and swing by
    // 168. That spans 120 to 1032 samples, inside the 60 ms line and above the one-sample minimum
    // of `read`.
    const Lanes d = m * sin_turns(Lanes{1.0f, 1.37f, 0.71f, 1.93f} * phase + Lanes{0.0f, 0.25f, 0.5f, 0.75f}) +
                    Lanes{0.006f, 0.010f, 0.014f, 0.018f} * sr;
    const float d1 = d[0], d2 = d[1], d3 = d[2], d4 = d[3];
    const DelayLine &l = line_[0], &r = line_[1];
    // The right channel swaps the two weights, so a tap that is positive on one side is negative
    // on the other.
    const float wl = l.read(write_, d1) - 0.6f * l.read(write_, d2) + l.read(write_, d3) - 0.6f * l.read(write_, d4);
    const float wr = -0.6f * r.read(write_, d1) + r.read(write_, d2) - 0.6f * r.read(write_, d3) + r.read(write_, d4);
    left[k] += mix * 0.5f * wl;
    right[k] += mix * 0.5f * wr;
    write_ = (write_ + 1) & line_[0].mask;
  }
  // A NaN phase fails both comparisons and restarts at 0 instead of sticking for good.
  phase_ = phase >= 0.0f && phase < 1.0f ? phase : 0.0f;
  // An input fault written into a line would come back at every tap: clear it at once.
  const size_t last = (write_ - 1) & line_[0].mask;
  if (!is_finite(line_[0].data[last] + line_[1].data[last])) reset();
}

}  // namespace plenvor::dsp::ulvo::fx
