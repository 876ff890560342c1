// Transient shaper: raises or lowers the attack and the sustain of a sound independently of its
// level. Three envelope followers of different speeds tell how much each frame is in an onset
// (fast above slow) or in a decaying tail (a slowly released peak hold above fast). Other
// processors embed it too, driving it through set_params and process alone.
#pragma once

#include <memory>

#include "dsp/listed_processor.h"
#include "dsp/more/transient_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::more {

class Transient final : public ListedProcessor<Transient, TRANSIENT_PARAMS> {
 public:
  // History traces: the input peak, the output peak, the gain in dB (the latest of each period).
  // Meter 0: the gain in dB after the block.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_GAIN = 2 };
  enum Meter : size_t { METER_GAIN = 0 };

  Transient();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Transient, TRANSIENT_PARAMS>;
  void apply_values();

  static constexpr size_t CHUNK = 64;
  // The followers' one-pole coefficients, made for the sample rate.
  struct Coefs {
    float fast, slow, release, release_hold, smoothing;
  };
  static Coefs coefs_for(float sample_rate);

  Traces traces_;
  float sample_rate_ = 48000.0f;
  Coefs coefs_ = coefs_for(sample_rate_);
  float attack_ = 0.0f, sustain_ = 0.0f;  // dB
  float fast_ = 0.0f, slow_ = 0.0f, hold_ = 0.0f;
  float gain_db_ = 0.0f;
};

}  // namespace plenvor::dsp::more
