// Vocal rider: rides the gain of a voice toward a target RMS level, at most range_db up or down,
// at a chosen speed. A slow (30 ms) and a fast (8 ms) mean square of the voice are followed: the
// ride moves only while the two agree within 6 dB (an onset or a sudden drop holds it), and below
// the gate a boost lets go while a cut is held, so breaths, noise and silence are never lifted.
// No latency.
#pragma once

#include <memory>

#include "dsp/biquad.h"
#include "dsp/listed_processor.h"
#include "dsp/tap.h"
#include "dsp/vocal_rhythm/rider_params.h"

namespace plenvor::dsp::vocal_rhythm::rider {

class Rider final : public ListedProcessor<Rider, RIDER_PARAMS> {
 public:
  // Tap: history traces 0 detector RMS, 1 that RMS times the gain applied, 2 (signed) the ride in
  // dB; meters 0 the ride in dB, 1 the gated flag, 2 the detector level in dBFS.
  enum Trace : size_t { TRACE_LEVEL = 0, TRACE_RIDDEN = 1, TRACE_RIDE = 2 };
  enum Meter : size_t { METER_RIDE = 0, METER_GATED = 1, METER_LEVEL = 2 };

  Rider();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  float ride_db() const { return ride_; }

 private:
  friend ListedProcessor<Rider, RIDER_PARAMS>;
  void apply_values();

  static constexpr size_t RUN = 64;
  void design();
  void run(float* left, float* right, size_t n);

  Traces traces_{3, 0};
  float sample_rate_ = 48000.0f;
  float target_db_ = 0.0f, range_db_ = 0.0f, speed_ms_ = 0.0f, gate_db_ = 0.0f;
  float speed_coef_ = 0.0f, slow_coef_ = 0.0f, fast_coef_ = 0.0f, release_coef_ = 0.0f;
  float gain_target_ = 1.0f, gain_ = 1.0f;
  Biquad voice_filter_;
  float slow_ms_ = 0.0f, fast_ms_ = 0.0f;
  float ride_ = 0.0f;
  bool voice_only_ = true;
  bool gated_ = true;
  bool gain_started_ = false;
};

}  // namespace plenvor::dsp::vocal_rhythm::rider
