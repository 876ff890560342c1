/*
 * Runs two delay lines whose reads are heard directly and also pass through `repeat` on their way
 * back in. `run` redesigns the filters when a cutoff moves, then for each frame reads both lines,
 * writes input plus repeats, and mixes. The diffusers and lines move on once per frame, after both
 * channels have used them.
 */
#include "dsp/ulvo/fx/delay.h"

#include <algorithm>
#include <cmath>

#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/ulvo/fx/divisions.h"

namespace plenvor::dsp::ulvo::fx {

namespace {
constexpr float DIFFUSER_BASE[4] = {347, 113, 389, 131};  // left pair, then right pair
}  // namespace

void Delay::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float k = sample_rate / 48000.0f;
  for (RingLine& line : lines_) line.size_for(static_cast<size_t>(std::floor(4.1f * sample_rate)) + 8);
  for (size_t i = 0; i < diffusers_.size(); ++i)
    diffusers_[i].size_for(static_cast<size_t>(std::floor(DIFFUSER_BASE[i] * k)));
  write_ = 0;
  smoothed_ = 0.0f;
  // Zeroed cutoffs make `design` see a change on the next run, so a new sample rate reaches the
  // filters unless both rows are 0 too.
  low_cut_ = high_cut_ = 0.0f;
  reset();
}

void Delay::reset() {
  for (RingLine& line : lines_) line.clear();
  for (Diffuser& d : diffusers_) d.clear();
  for (Biquad& b : high_pass_) b.reset();
  for (Biquad& b : low_pass_) b.reset();
  smoothed_ = 0.0f;
  duck_ = 0.0f;
}

void Delay::design(float low_cut, float high_cut) {
  if (low_cut == low_cut_ && high_cut == high_cut_) return;
  low_cut_ = low_cut;
  high_cut_ = high_cut;
  for (size_t ch = 0; ch < 2; ++ch) {
    high_pass_[ch].set(FilterKind::HighPass, sample_rate_, low_cut, 0.707f, 0.0f);
    low_pass_[ch].set(FilterKind::LowPass, sample_rate_, high_cut, 0.707f, 0.0f);
  }
}

float Delay::repeat(size_t ch, float x, float feedback, float diffusion) {
  // The tiny constant keeps a decaying repeat from sinking into denormal numbers, which are slow
  // to compute.
  float r = low_pass_[ch].tick(high_pass_[ch].tick(x)) * feedback + 1e-20f;
  // Channel 0 uses diffusers 0 and 1, channel 1 uses 2 and 3. Each stage blends towards its
  // all-pass output by `diffusion`. The ticks don't step the diffusers; `run` does that.
  if (diffusion > 0.0f)
    for (size_t i = 2 * ch; i < 2 * ch + 2; ++i) r += diffusion * (diffusers_[i].tick(r, 0.6f) - r);
  return r;
}

void Delay::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& ctx) {
  if (!lines_[0].ready() || p.size() < 9) return;
  const float sr = sample_rate_;
  const size_t sync = division(p[1]);
  // A synced time is beats times 60 over the tempo: index 7 is one beat, so 120 bpm gives 0.5 s,
  // or 24000 samples at 48 kHz. The floor of 20 bpm also prevents a division by zero.
  const double seconds = sync > 0 ? BEATS[sync] * 60.0 / std::max(ctx.process.bpm, 20.0) : p[0] / 1000.0;
  design(p[4], p[5]);
  for (size_t ch = 0; ch < 2; ++ch) {
    high_pass_[ch].recover();
    low_pass_[ch].recover();
  }
  const float target = std::min(std::max(static_cast<float>(seconds * sr), 1.0f),
                                static_cast<float>(lines_[0].length()) - 4.0f);
  // The target is at least 1 sample, so 0 can mark a cleared delay; the first run then jumps to
  // its time instead of gliding up from nothing.
  if (smoothed_ == 0.0f) smoothed_ = target;
  const float glide = time_coef(0.03f, sr), attack = time_coef(0.005f, sr), release = time_coef(0.25f, sr);
  const float feedback = p[2], mix = p[6], diffusion = p[7], duck = p[8];
  const bool ping_pong = p[3] > 0.5f;
  duck_ = recovered(duck_);
  const size_t n = std::min(left.size(), right.size());
  for (size_t k = 0; k < n; ++k) {
    const float in_l = left[k], in_r = right[k];
    smoothed_ += (target - smoothed_) * (1.0f - glide);
    const float x_l = lines_[0].read(write_, smoothed_), x_r = lines_[1].read(write_, smoothed_);
    const float r_l = repeat(0, x_l, feedback, diffusion), r_r = repeat(1, x_r, feedback, diffusion);
    for (size_t i = 0; diffusion > 0.0f && i < diffusers_.size(); ++i) diffusers_[i].advance();
    // In ping-pong the mono input enters the left line only. It sounds left after one delay, its
    // repeat crosses to the right line and sounds there after two, then crosses back.
    if (ping_pong) {
      lines_[0].write(write_, flush_small(0.5f * (in_l + in_r) + r_r));
      lines_[1].write(write_, flush_small(r_l));
    } else {
      lines_[0].write(write_, flush_small(in_l + r_l));
      lines_[1].write(write_, flush_small(in_r + r_r));
    }
    ++write_;
    duck_ = follow(duck_, std::max(std::fabs(in_l), std::fabs(in_r)), attack, release);
    // Ducking is complete once the envelope reaches 1/6. At an envelope of 0.1 and a duck of 0.5
    // the echo keeps 1 - 0.6 * 0.5 = 0.7 of its mix level.
    const float wet = mix * (1.0f - std::min(6.0f * duck_, 1.0f) * duck);
    left[k] = (1.0f - mix) * in_l + wet * x_l;
    right[k] = (1.0f - mix) * in_r + wet * x_r;
  }
}

}  // namespace plenvor::dsp::ulvo::fx
