// A 4x oversampled soft/hard clipper followed by a short look-ahead safety limiter, so that
// nothing leaves it above the ceiling (before the output trim). Its own linear-phase filters: a
// 129-tap Kaiser-windowed sinc, run as a four-phase interpolator and a decimator that computes
// only the samples it keeps. A constant latency of 48 frames at every rate.
#pragma once

#include <array>
#include <memory>

#include "dsp/classic/clipper_params.h"
#include "dsp/lanes.h"
#include "dsp/listed_processor.h"
#include "dsp/smoother.h"
#include "dsp/tap.h"

namespace plenvor::dsp::classic {

// The clipper's prototype low-pass at 4x: cut at the base rate's Nyquist frequency, 129 taps,
// unit gain at 0 Hz.
std::array<double, 129> clipper_prototype();

class Clipper final : public ListedProcessor<Clipper, CLIPPER_PARAMS> {
 public:
  static constexpr uint32_t LATENCY = 48;  // interpolator 16 + decimator 16 + look-ahead 16
  // History traces of the tap: driven input peak, output peak, gain reduction (dB).
  static constexpr size_t TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_REDUCTION = 2;
  // Meters: gain reduction (dB), driven input level (linear), ceiling (linear).
  static constexpr size_t METER_REDUCTION = 0, METER_INPUT = 1, METER_CEILING = 2;

  Clipper();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return LATENCY; }
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Clipper, CLIPPER_PARAMS>;
  void apply_values();

  static constexpr size_t INPUT_LEN = 64, OVER_LEN = 256, DRY_LEN = 64, LOOK_LEN = 32;
  static constexpr size_t PHASE_TAPS = 36;   // 33 taps a phase, 3 leading zeros for whole vectors
  static constexpr size_t DECIM_TAPS = 132;  // 129 taps, 3 leading zeros

  // One channel's delay lines.
  struct Channel {
    float dry[DRY_LEN];
    float look[LOOK_LEN];  // the limiter's look-ahead of decimated samples
  };

  // One driven frame through interpolator, clip curve and decimator; answers the decimated frame.
  void oversample(float dl, float dr, float ceiling, float knee_start, float knee_width, float& out_l,
                  float& out_r);

  Traces traces_{3, 0};
  // Interpolator taps by age, the four phases side by side for each channel: places r and 4 + r
  // of entry q hold phase r's tap for the input sample 35 - q frames old.
  alignas(32) float phases_[PHASE_TAPS][8];
  // Decimator taps, each twice (left and right places side by side).
  alignas(32) float decimator_[2 * DECIM_TAPS];
  // The filters' histories, both stored twice (at i and i + length) so that every filter reads its
  // newest samples as one run: the input with each frame as eight places (its left sample four
  // times, then its right), and the oversampled values as left and right pairs.
  alignas(32) float history_[2 * INPUT_LEN * 8];
  alignas(32) float over_[2 * OVER_LEN * 2];
  Channel ch_[2];
  uint32_t input_at_ = 0, over_at_ = 0, dry_at_ = 0, look_at_ = 0;
  // Gain each decimated frame needs to stay under the ceiling, and the limiter's gain envelope
  // frame by frame; both stored twice, like the histories.
  float needed_[2 * LOOK_LEN];
  float smoothed_[2 * LOOK_LEN];
  float limit_gain_ = 1.0f;
  float limit_release_ = 0.99f, meter_release_ = 0.999f;
  float in_env_ = 0.0f, out_env_ = 0.0f;  // meter envelopes, linear peaks
  // Glides: input and output gains, ceiling (all linear), shape, delta.
  Smoother input_, output_, ceiling_, shape_, delta_;
  bool initialised_ = false;
};

}  // namespace plenvor::dsp::classic
