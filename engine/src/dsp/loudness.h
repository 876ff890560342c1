// A stereo loudness and true-peak meter after ITU-R BS.1770: K-weighting, momentary (400 ms) and
// short-term (3 s) loudness in LUFS from 100 ms blocks, without gating or integrated loudness, and
// the true peak from 4-times oversampling. It runs on the audio thread inside its owner's process.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/lanes.h"

namespace plenvor::dsp {

// The K-weighting stages (shelf, then high-pass) designed for a sample rate.
Biquad k_weighting_shelf(float sample_rate);
Biquad k_weighting_high_pass(float sample_rate);

class Loudness {
 public:
  static constexpr size_t TAPS = 12;      // interpolation taps per phase
  static constexpr size_t PHASES = 4;     // oversampling factor of the true peak
  static constexpr size_t BLOCKS = 30;    // 100 ms blocks kept: 3 s
  static constexpr size_t MOMENTARY = 4;  // blocks in the momentary loudness: 400 ms
  static constexpr float SILENT_LUFS = -120.0f;
  static constexpr size_t PEAK_CHUNK = 64;  // frames of the true peak's passes

  // What the publishing step hands over after a processing block.
  struct Readings {
    float hold_db;     // live true peak, taken before this block's decay, dBTP
    float momentary;   // LUFS
    float short_term;  // LUFS
    float max_db;      // highest true peak since prepare or reset, dBTP
  };

  // Designs nothing yet: the sections pass their input unchanged and a block is 4800 samples.
  Loudness();

  // Designs the K-weighting for the rate and clears everything. Off the audio thread or on it.
  void prepare(float sample_rate);
  // Clears the filters, histories, blocks, counters and readings; the design stays.
  void reset();

  // The measuring step for a run of output frames (both spans of the same length).
  void measure(std::span<const float> left, std::span<const float> right);
  // The publishing step after a processing block of `frames` frames: the readings, then the
  // live true peak falls by 20 dB per second of those frames.
  Readings publish(size_t frames);

  float momentary() const { return momentary_; }
  float short_term() const { return short_term_; }
  float true_peak_hold() const { return tp_hold_; }  // linear
  float true_peak_max() const { return tp_max_; }    // linear

  // Loudness of a mean square: -120 when it is at most 1e-12, else 10 log10(e) - 0.691.
  static float loudness_of(double mean_square);

 private:
  void weigh(std::span<const float> left, std::span<const float> right);
  void close_block();
  void track_peaks(std::span<const float> left, std::span<const float> right);
  static float window_peaks(const float* ext, float* quick, size_t m);
  static bool take_peaks(const float (*quick)[PEAK_CHUNK + 8], const float (*peaks)[PEAK_CHUNK + 8], size_t m,
                         float& hold, float& highest);
  void interpolate(const float* ext, float* peaks, size_t m);

  // Interpolation taps by tap index j (newest sample first) and phase.
  float interp_[TAPS][PHASES] = {};
  // Per channel the 12 newest samples, oldest first.
  float hist_[2][TAPS] = {};
  // Lanes: left shelf, right shelf, left high-pass, right high-pass.
  BiquadLanes weighting_;
  double energy_ = 0.0;
  uint32_t count_ = 0;
  uint32_t block_len_ = 4800;
  std::array<double, BLOCKS> blocks_{};
  uint32_t block_index_ = 0;
  uint32_t block_fill_ = 0;
  float momentary_ = SILENT_LUFS;
  float short_term_ = SILENT_LUFS;
  float tp_hold_ = 0.0f;
  float tp_max_ = 0.0f;
  float sample_rate_ = 48000.0f;
};

}  // namespace plenvor::dsp
