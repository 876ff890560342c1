/*
 * Runs two effects one frame at a time over ring buffers sized by prepare. TapeDelay::step glides
 * its delay time, reads two taps, sends only the left one through the loop's filters and
 * saturation, and stores the result together with the input. Spring::step smears the mono sum
 * through six all-passes, then feeds two damped lines that leak into each other. In both, reading
 * comes before writing, and the delays depend on that order.
 */
#include "dsp/kavra/fx.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/kavra/modulation.h"
#include "dsp/kavra/osc.h"

namespace plenvor::dsp::kavra::fx {
namespace {

constexpr double PI = 3.141592653589793;
constexpr double ALLPASS_MS[6] = {3.1, 4.7, 6.3, 8.9, 11.3, 13.9};

void zero(Spring::Line& line) {
  std::fill(line.buf.begin(), line.buf.end(), 0.0f);
  line.at = 0;
}

void make(Spring::Line& line, size_t length) {
  line.buf.assign(length, 0.0f);
  line.at = 0;
}

}  // namespace

float delay_target_frames(int sync, float delay_ms, double bpm, float rate) {
  if (sync <= 0) return delay_ms * 0.001f * rate;
  // One beat at 120 BPM is 0.5 s, or 24000 frames at 48000 Hz. The 2 s cap binds only synced
  // times; an unsynced delay_ms is limited later, by the clamp in read().
  const double seconds = std::min(60.0 / std::max(bpm, 1.0) * mod::beats(sync), 2.0);
  return static_cast<float>(seconds * rate);
}

float tone_coef(float tone_hz, float rate) {
  return static_cast<float>(1.0 - std::exp(-2.0 * PI * tone_hz / rate));
}

void TapeDelay::prepare(float sample_rate) {
  rate_ = sample_rate;
  buf_.assign(static_cast<size_t>(std::floor(2.2 * sample_rate)) + 8, 0.0f);
  write_ = 0;
  time_ = 0.0f;
  tone_ = low_ = 0.0f;
}

void TapeDelay::reset() {
  std::fill(buf_.begin(), buf_.end(), 0.0f);
  write_ = 0;
  time_ = 0.0f;
  tone_ = low_ = 0.0f;
}

float TapeDelay::read(double delay) const {
  const size_t n = buf_.size();
  // A delay of 1 is the newest stored sample; anything less would blend in the cell at write_,
  // which still holds the oldest one.
  const double d = std::clamp(delay, 1.0, static_cast<double>(n) - 3.0);
  // The position lies in [write_ + 3, write_ + n - 1], positive and below 2n: truncation is its
  // floor, and one subtraction wraps an index.
  const double position = static_cast<double>(write_ + n) - d;
  const auto i = static_cast<size_t>(position);
  const auto f = static_cast<float>(position - static_cast<double>(i));
  const size_t at = i >= n ? i - n : i;
  const float a = buf_[at], b = buf_[at + 1 == n ? 0 : at + 1];
  return a + (b - a) * f;
}

std::pair<float, float> TapeDelay::step(float x, float target, float feedback, float wet, float tone) {
  const float r = rate_;
  // A time of 0 means unused: the first step jumps to the target, later ones glide toward it with
  // a time constant of 1/8 s.
  time_ = time_ <= 0.0f ? target : time_ + (target - time_) * (8.0f / r);
  wow_phase_ += 0.55 / r;
  if (wow_phase_ > 1.0) wow_phase_ -= 1.0;
  const float wow = sin_turns(static_cast<float>(wow_phase_)) * 0.0009f * r;
  const float a = read(static_cast<double>(time_) + wow);
  const float b = read(static_cast<double>(time_) * 1.012 + 0.8 * wow + 0.0007 * r);
  tone_ += tone * (a - tone_);
  // Tracks what lies below about 90 Hz (565.4867 is 2π × 90); subtracting it on the next line
  // keeps bass and offset from building up in the loop.
  low_ += (tone_ - low_) * (565.4867f / r);
  const float f = osc::soft_sat((tone_ - low_) * feedback * 1.1f);
  buf_[write_] = x + f;
  write_ = write_ + 1 == buf_.size() ? 0 : write_ + 1;
  return {x + a * wet, x + b * wet};
}

void Spring::prepare(float sample_rate) {
  rate_ = sample_rate;
  for (size_t i = 0; i < 6; ++i)
    make(allpasses_[i], std::max<size_t>(static_cast<size_t>(std::floor(ALLPASS_MS[i] * 0.001 * sample_rate)), 2));
  // At least 2 frames like the all-passes, so that very low rates still index real buffers.
  make(line_a_, std::max<size_t>(static_cast<size_t>(std::floor(0.0373 * sample_rate)), 2));
  make(line_b_, std::max<size_t>(static_cast<size_t>(std::floor(0.0439 * sample_rate)), 2));
  damp_a_ = damp_b_ = 0.0f;
}

void Spring::reset() {
  for (Line& a : allpasses_) zero(a);
  zero(line_a_);
  zero(line_b_);
  damp_a_ = damp_b_ = 0.0f;
}

void Spring::step(float& left, float& right, float decay, float tone, float wet) {
  if (!prepared()) return;
  float m = 0.5f * (left + right);
  for (Line& ap : allpasses_) {
    const float z = ap.buf[ap.at];
    const float w = m + 0.62f * z;
    ap.buf[ap.at] = w;
    ap.at = ap.at + 1 == ap.buf.size() ? 0 : ap.at + 1;
    m = z - 0.62f * w;
  }
  const float c = 0.15f + 0.7f * std::clamp(tone, 0.0f, 1.0f);
  const float g = 0.55f + 0.42f * std::clamp(decay, 0.0f, 1.0f);
  // Both outputs are taken before either line is written, so the cross-feed uses old samples in
  // both directions.
  const float a = line_a_.buf[line_a_.at], b = line_b_.buf[line_b_.at];
  damp_a_ += (a - damp_a_) * c;
  // The shares 0.7 and 0.3 sum to 1, so the loop gain is at most 0.97 × 0.98, about 0.95, and the
  // tail dies away.
  line_a_.buf[line_a_.at] = m + g * (0.7f * damp_a_ + 0.3f * b) * 0.98f;
  line_a_.at = line_a_.at + 1 == line_a_.buf.size() ? 0 : line_a_.at + 1;
  damp_b_ += (b - damp_b_) * c;
  line_b_.buf[line_b_.at] = m + g * (0.7f * damp_b_ + 0.3f * a) * 0.98f;
  line_b_.at = line_b_.at + 1 == line_b_.buf.size() ? 0 : line_b_.at + 1;
  left += a * wet * 0.7f;
  right += b * wet * 0.7f;
}

}  // namespace plenvor::dsp::kavra::fx
