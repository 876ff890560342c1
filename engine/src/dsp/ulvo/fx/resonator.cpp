/*
 * Rings five tuned feedback delay lines on the input's mono sum and mixes them back in stereo.
 * `run` turns the rows and the key frequency into one delay per string, then reads, damps and
 * rewrites every line frame by frame at a shared write position. `prepare` must come first: `run`
 * leaves the audio untouched until the lines have a size.
 */
#include "dsp/ulvo/fx/resonator.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/ulvo/fx/row_index.h"

namespace plenvor::dsp::ulvo::fx {

namespace {
// Semitones of the five strings from the tuned note: unison, octaves, fifths, major, minor, sus.
constexpr float CHORDS[6][Resonator::STRINGS] = {
    {0, 0, 12, 12, 24}, {0, 12, 24, -12, 36}, {0, 7, 12, 19, 24},
    {0, 4, 7, 12, 16},  {0, 3, 7, 12, 15},    {0, 5, 7, 12, 17},
};
constexpr float LOG2_10 = 3.32192809f;
}  // namespace

void Resonator::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (RingLine& line : lines_) line.size_for(static_cast<size_t>(std::floor(sample_rate / 20.0f)) + 8);
  write_ = 0;
  reset();
}

// The write position can stay where it is, since the lines are silent throughout.
void Resonator::reset() {
  for (RingLine& line : lines_) line.clear();
  damp_.fill(0.0f);
  delay_.fill(0.0f);
  dc_ = 0.0f;
}

void Resonator::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& ctx) {
  if (!lines_[0].ready() || p.size() < 5) return;
  const float sr = sample_rate_;
  const float f0 = std::clamp(ctx.key_hz, 20.0f, 8000.0f) * std::exp2(p[0] / 12.0f);
  const float* offsets = CHORDS[row_index(p[1], 5)];
  // Per sample of delay, the loop gain's log2: 60 dB over the ring time.
  const float log2_gain_per_sample = -3.0f * LOG2_10 / ((p[2] * p[2] * 6.0f + 0.05f) * sr);
  const float keep = 0.85f * std::clamp(p[3], 0.0f, 1.0f), glide = 1.0f - time_coef(0.02f, sr), mix = p[4];
  const float longest = static_cast<float>(lines_[0].length() - 4);
  std::array<float, STRINGS> target{};
  for (size_t j = 0; j < STRINGS; ++j) {
    const float f = std::min(f0 * std::exp2(offsets[j] / 12.0f), 0.2f * sr);
    target[j] = std::clamp(sr / f, 2.0f, longest);
    // Zero marks a string unused since the reset: it starts at its pitch, and only later changes
    // glide.
    if (delay_[j] == 0.0f) delay_[j] = target[j];
  }
  dc_ = recovered(dc_);
  const size_t n = std::min(left.size(), right.size());
  for (size_t k = 0; k < n; ++k, ++write_) {
    const float mono = 0.5f * (left[k] + right[k]);
    dc_ += (mono - dc_) * 0.002f;
    const float x = 0.3f * (mono - dc_);
    float sum_l = 0.0f, sum_r = 0.0f;
    for (size_t j = 0; j < STRINGS; ++j) {
      delay_[j] += (target[j] - delay_[j]) * glide;
      const float v = lines_[j].read(write_, delay_[j]);
      damp_[j] = v + (damp_[j] - v) * keep;
      // Gain per pass follows the delay, so strings of any pitch share one ring time: at decay 0
      // and 48 kHz, 480 samples are 10 ms of 50, so 12 dB, a gain near 0.25 before damping.
      lines_[j].write(write_, flush_small(exp2_fast(log2_gain_per_sample * delay_[j]) * damp_[j] + x + 1e-20f));
      // Across the strings the left weight falls from 1 to 0.3 as the right rises from 0.3 to 1.
      sum_l += (1.0f - 0.175f * static_cast<float>(j)) * v;
      sum_r += (0.3f + 0.175f * static_cast<float>(j)) * v;
    }
    left[k] += mix * (0.5f * sum_l - left[k]);
    right[k] += mix * (0.5f * sum_r - right[k]);
  }
}

}  // namespace plenvor::dsp::ulvo::fx
