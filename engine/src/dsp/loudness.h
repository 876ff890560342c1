// A stereo loudness and true-peak meter after ITU-R BS.1770: K-weighting, momentary (400 ms) and
// short-term (3 s) loudness in LUFS from 100 ms blocks, without gating or integrated loudness, and
// the true peak from 4-times oversampling. It runs on the audio thread inside its owner's process.
#pragma once

#include <algorithm>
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

// One step of four K-weighting sections side by side, in the transposed direct form II with the
// first state's feedback taken last, so that each frame's dependent chain is one multiplication
// and two additions.
inline Lanes k_weighting_tick(BiquadLanes& s, Lanes x) {
  const Lanes y = s.b0 * x + s.s1;
  s.s1 = (s.b1 * x + s.s2) - s.a1 * y;
  s.s2 = s.b2 * x - s.a2 * y;
  return y;
}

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
  // The same, calling `alongside(k)` for each frame k in order within the weighting's loop, so that
  // an owner's own recursion, independent of these frames, overlaps the filters' instead of
  // following them.
  template <class Step>
  void measure_alongside(std::span<const float> left, std::span<const float> right, Step&& alongside);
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
  template <class Step>
  void weigh(std::span<const float> left, std::span<const float> right, size_t first, size_t frames,
             Step& alongside);
  // The first and last steps of a run of the weighting, where the high-passes lag one frame.
  static Lanes tick_shelves(BiquadLanes& sections, Lanes x);
  static Lanes tick_high_passes(BiquadLanes& sections, Lanes x);
  // Keeps a run's filters and energy when they stayed finite, else starts the filters afresh.
  void settle(const BiquadLanes& sections, double energy, size_t frames);
  void close_block();
  void track_peaks(std::span<const float> left, std::span<const float> right);
  static float largest_magnitude(const float* x, size_t n);
  // A chunk's samples with the history before them and the zeros the vectors read past the end.
  static constexpr size_t EXTENDED = TAPS + PEAK_CHUNK + 8;
  // The interpolation taps folded by their symmetry: phase 3 - p is phase p reversed, so the half
  // sum and half difference of the two phases each take six taps over the sums and differences
  // of the samples paired from both ends of the history. Rows: half sum and half difference of
  // phases 0 and 3, the same for phases 1 and 2; taps by index j (newest sample first), each
  // repeated for the frames computed side by side.
  static constexpr size_t FOLDED_WIDTH = 8;
  using FoldedTaps = float[4][TAPS / 2][FOLDED_WIDTH];
  static float interpolate(const FoldedTaps& folded, const float* ext, size_t m, float* peaks);
  void raise_hold(const float (*ext)[EXTENDED], const float (*peaks)[PEAK_CHUNK], size_t m);

  alignas(32) FoldedTaps folded_ = {};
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

template <class Step>
void Loudness::measure_alongside(std::span<const float> left, std::span<const float> right,
                                 Step&& alongside) {
  const size_t n = std::min(left.size(), right.size());
  for (size_t at = 0; at < n;) {
    const size_t m = std::min<size_t>(n - at, block_len_ - count_);
    weigh(left, right, at, m, alongside);
    at += m;
    if (count_ >= block_len_) close_block();
  }
  track_peaks(left.first(n), right.first(n));
}

// K-weights frames first ... first + m - 1, all within one block, and adds their energy. The two
// cascaded sections of both channels run side by side in the lanes, the high-passes one frame
// behind the shelves, so each frame costs one four-lane step; the run's first and last steps fill
// and drain that lag.
template <class Step>
void Loudness::weigh(std::span<const float> left, std::span<const float> right, size_t first, size_t m,
                     Step& alongside) {
  if (m == 0) return;
  BiquadLanes sections = weighting_;
  double energy = energy_;
  alongside(first);
  Lanes y = tick_shelves(sections, Lanes{left[first], right[first], 0.0f, 0.0f});
  BiquadLanes steps = sections;  // a copy whose address stays here, so that it lives in registers
  for (size_t t = first + 1; t < first + m; ++t) {
    alongside(t);
    y = k_weighting_tick(steps, __builtin_shufflevector(Lanes{left[t], right[t]}, y, 0, 1, 4, 5));
    energy += static_cast<double>(y[2] * y[2] + y[3] * y[3]);
  }
  sections = steps;
  y = tick_high_passes(sections, Lanes{0.0f, 0.0f, y[0], y[1]});
  energy += static_cast<double>(y[2] * y[2] + y[3] * y[3]);
  settle(sections, energy, m);
}

}  // namespace plenvor::dsp
