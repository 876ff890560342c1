// The analog-style voice's back end: the linear-phase half-band decimator (two stages bring the
// voice from 4x the host rate down to it), the stereo tape echo with wow and a darkening,
// saturating loop, and the small spring reverb (an all-pass chain into two cross-coupled damped
// lines). Buffers are made by prepare, off the audio thread; the per-frame steps only index them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plenvor::dsp::kavra::fx {

// The modified Bessel function of the first kind, order 0, summed as its power series
// 1 + Σ (x²/4)^k / (k!)² until a term falls below 1e-12 of the sum (at most 50 terms).
double bessel_i0(double x);

// The 16 odd taps (offsets ±1, ±3, …, ±31) of the Kaiser-windowed (β 8.6) half-band low-pass,
// normalised so that the taps sum to 1 with the centre tap 0.5.
std::array<float, 16> half_band_coefs();

class HalfBand {
 public:
  HalfBand() : coefs_(half_band_coefs()) {}

  // Two consecutive samples at the higher rate in, one at half the rate out; the output lags the
  // newer input by 32 samples of the higher rate.
  float process(float x0, float x1) {
    push(x0);
    push(x1);
    const float* s = history_.data() + pos_;  // s[64] is the newest sample
    float y = 0.5f * s[32];
    for (size_t i = 0; i < 16; ++i) y += coefs_[i] * (s[31 - 2 * i] + s[33 + 2 * i]);
    return y;
  }

  void reset() {
    history_.fill(0.0f);
    pos_ = 0;
  }
  const std::array<float, 16>& coefs() const { return coefs_; }

 private:
  static constexpr size_t LENGTH = 65;

  void push(float x) {
    history_[pos_] = x;
    history_[pos_ + LENGTH] = x;
    pos_ = pos_ + 1 == LENGTH ? 0 : pos_ + 1;
  }

  std::array<float, 16> coefs_;
  std::array<float, 2 * LENGTH> history_{};
  size_t pos_ = 0;
};

// The echo's target time in frames: `delay_ms` when sync is 0, else the sync value's beats at
// `bpm` (at least 1 BPM), at most 2 s.
float delay_target_frames(int sync, float delay_ms, double bpm, float rate);

// The loop's low-pass factor for a tone frequency: 1 - exp(-2π tone/rate).
float tone_coef(float tone_hz, float rate);

class TapeDelay {
 public:
  // Allocates and zeroes the buffer for `sample_rate` (floor(2.2 × rate) + 8 frames).
  void prepare(float sample_rate);
  // Zeroes the buffer and the loop's states; the wow runs on.
  void reset();
  bool prepared() const { return !buf_.empty(); }

  // One frame: input x, target time in frames, feedback (0..0.95), wet level, loop tone factor.
  // The left and right outputs; call only when prepared.
  std::pair<float, float> step(float x, float target, float feedback, float wet, float tone);

  float time() const { return time_; }
  double wow_phase() const { return wow_phase_; }
  size_t length() const { return buf_.size(); }

 private:
  float read(double delay) const;

  std::vector<float> buf_;
  size_t write_ = 0;
  double wow_phase_ = 0.0;
  float rate_ = 48000.0f;
  float time_ = 0.0f;  // the gliding delay time in frames; 0 until first used
  float tone_ = 0.0f;
  float low_ = 0.0f;
};

class Spring {
 public:
  struct Line {
    std::vector<float> buf;
    size_t at = 0;
  };

  // Builds the six all-passes (3.1 to 13.9 ms) and the two lines (37.3 and 43.9 ms), zeroed; every
  // buffer holds at least 2 frames.
  void prepare(float sample_rate);
  void reset();
  bool prepared() const { return !allpasses_[0].buf.empty(); }

  // One frame: adds the reverb of (left + right)/2 to both. Skipped when not prepared.
  void step(float& left, float& right, float decay, float tone, float wet);

  const std::array<Line, 6>& allpasses() const { return allpasses_; }
  const Line& line_a() const { return line_a_; }
  const Line& line_b() const { return line_b_; }

 private:
  std::array<Line, 6> allpasses_;
  Line line_a_, line_b_;
  float damp_a_ = 0.0f, damp_b_ = 0.0f;
  float rate_ = 48000.0f;
};

}  // namespace plenvor::dsp::kavra::fx
