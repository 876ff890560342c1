// The real-time period detector of the pitch effects: the input is low-passed and decimated to
// about 12 kHz; every 4 ms (2 ms once locked on a voice) the normalised square difference of the
// newest window against earlier stretches gives the period, a confidence and whether the sound
// is voiced. Lock takes three agreeing analyses, losing it two unvoiced ones, and a locked voice
// jumps to a distant period only on the third analysis that confirms it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/biquad.h"

namespace plenvor::dsp::tune {

struct Detector {
  static constexpr size_t HISTORY = 2048;
  static constexpr size_t FRAME = 528;
  static constexpr size_t NSDF = 268;
  static constexpr uint32_t MAX_HI = 260;  // the longest lag ever compared, plus one

  std::array<float, HISTORY> history{};  // decimated, filtered; sample c sits at c mod HISTORY
  uint64_t write_count = 0;
  std::array<float, FRAME> frame{};  // the stretch under analysis, oldest first
  std::array<float, NSDF> nsdf{};
  uint32_t decim = 4;  // input samples per decimated sample
  uint32_t decim_count = 0;
  uint32_t hop_count = 0;
  uint32_t min_lag = 10, max_lag = 200;  // decimated samples
  float rate = 12000.0f;                 // decimated rate
  Biquad pre, post;                      // anti-alias low-pass, rumble high-pass
  float acc = 0.0f;
  float dither = 1e-15f;
  float period = 0.0f;  // decimated samples; 0 for none
  float confidence = 0.0f;
  float jump_period = 0.0f;
  float peak_power = 0.0f;
  float last_candidate = 0.0f;
  bool locked = false;
  uint8_t voiced_hops = 0, unvoiced_hops = 0;  // saturating
  uint8_t jump_hops = 0;                       // wrapping

  // For an input rate and a search range in Hz: the decimation, both filters, a reset and the range.
  void configure(float sample_rate, float low_hz, float high_hz);
  // Clears the running state and keeps the configuration.
  void reset();
  // The lags searched: rate / high_hz (at least 3) to rate / low_hz (at most 258).
  void set_range(float low_hz, float high_hz);
  // One input sample; true when it completed an analysis hop.
  bool feed(float x);
  // n input samples, none of which completes an analysis (n <= feeds_before_analysis()).
  void feed_quiet(const float* x, size_t n);
  // How many more samples feed takes before the one that completes the next analysis.
  uint32_t feeds_before_analysis() const {
    const uint32_t h = hop_length();
    const uint32_t hops_left = hop_count + 1 < h ? h - 1 - hop_count : 0;
    return decim - 1 - decim_count + decim * hops_left;
  }

  // Frequency in Hz of the reported period (0 without one).
  float frequency() const { return period > 0.0f ? rate / period : 0.0f; }

 private:
  // Decimated samples between analyses: 2 ms once locked, 4 ms while searching.
  uint32_t hop_length() const { return std::max(1u, uint32_t(rate * (locked ? 0.002f : 0.004f))); }
  // One filter step; a section whose output stops being finite is cleared and gives silence, so a
  // bad input sample costs only its moment.
  static float filtered(Biquad& b, float x) {
    const float y = b.tick(x);
    if (is_finite(y)) return y;
    b.reset();
    return 0.0f;
  }
  void analyse();
  void unvoiced();
  void voiced(float candidate);
};

}  // namespace plenvor::dsp::tune
