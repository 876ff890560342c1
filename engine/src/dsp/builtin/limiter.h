// Stereo-linked look-ahead brickwall limiter: raises the input by a gain, delays it by 5 ms, turns
// the delayed audio down so that its peaks stay under the ceiling and clips whatever would still
// pass it. The look-ahead is its latency. While its tap is read it meters the loudness and true
// peak of its output.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/builtin/limiter_params.h"
#include "dsp/glide.h"
#include "dsp/listed_processor.h"
#include "dsp/loudness.h"
#include "dsp/tap.h"

namespace plenvor::dsp::builtin {

class Limiter final : public ListedProcessor<Limiter, LIMITER_PARAMS> {
 public:
  // History traces of the tap: input peak after the gain, output peak, gain reduction in dB.
  static constexpr size_t TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_REDUCTION = 2;
  // Meters: gain reduction of the smoothed gain (dB), live true peak (dBTP, before this block's
  // fall), momentary and short-term loudness (LUFS), highest true peak since the reader arrived
  // (or since prepare or reset, while it stays).
  static constexpr size_t METER_REDUCTION = 0, METER_TRUE_PEAK = 1, METER_MOMENTARY = 2, METER_SHORT_TERM = 3,
                          METER_TRUE_PEAK_MAX = 4;

  Limiter();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return static_cast<uint32_t>(latency_); }
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Limiter, LIMITER_PARAMS>;
  void apply_values();

  void note_steady();
  float gain_input(float* left, float* right, size_t frames, bool reading, bool watching);
  void find_needs(const float* left, const float* right, float* needs, size_t frames) const;
  void window_targets(const float* needs, float* targets, size_t frames);
  void note_clear(const float* needs, size_t frames);
  float limit_run(float* left, float* right, float gain, const float* targets, float* applied, size_t frames);
  template <bool Scaled>
  void delay_and_apply(float* left, float* right, const float* applied, size_t frames);
  void finish_run(const float* left, const float* right, const float* applied, size_t frames);
  void publish(size_t frames);
  static float finite_peak(const float* left, const float* right, size_t frames);
  static float least_of(const float* applied, size_t frames);

  // Frames processed pass by pass.
  static constexpr size_t RUN = 64;

  std::vector<float> delay_l_, delay_r_;
  // The needed gains of the look-ahead, kept so that the smallest of the last `latency` is found in
  // constant time: places up to the position hold this cycle's needs, the places after it the
  // smallest need from there to the end of the previous cycle, and one more place holds 1.
  std::vector<float> window_;
  Traces traces_{3, 0};
  uint64_t latency_ = 240;
  uint64_t position_ = 0;
  Loudness meter_;
  GainGlide input_gain_;
  float sample_rate_ = 48000.0f;
  float ceiling_ = 1.0f;
  float release_coef_ = 0.0f;
  float attack_coef_ = 0.0f;
  float gain_ = 1.0f;
  float cycle_min_ = 1.0f;  // the smallest need since the position last passed 0
  // Frames since the last need below 1, up to the latency: at the latency the window holds only
  // ones and the targets are 1 until a peak passes the ceiling, so the window is left alone.
  uint64_t clear_for_ = 0;
  // Whether a gain of 1 stays exactly 1 under targets of 1 with these coefficients; then a clear
  // run at a gain of 1 only delays and clamps.
  bool steady_at_one_ = false;
  // Scratch of the passes: the needs, targets and applied gains of one run.
  float needs_[RUN], targets_[RUN], applied_[RUN];
};

}  // namespace plenvor::dsp::builtin
