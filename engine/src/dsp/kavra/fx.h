// The analog-style voice's back end: the half-band decimator (half_band.h), the stereo tape echo
// with wow and a darkening, saturating loop, and the small spring reverb (an all-pass chain into
// two cross-coupled damped lines). Buffers are made by prepare, off the audio thread; the per-frame steps only index them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "dsp/kavra/half_band.h"

namespace plenvor::dsp::kavra::fx {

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
