// The auto-wah unit: the synth's voice filter (band-pass or 12 dB low-pass) whose cutoff follows
// the input's level, once per call: up from low_hz by `range` octaves at full level, or down.
// Also the stand-alone "autowah" effect.
#pragma once

#include "dsp/ulvo/filter.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Wah final : public Unit {
 public:
  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Rows: low_hz, range, sensitivity, res, direction, type, speed_ms, mix.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;
  // 0 the cutoff in Hz, 1 the envelope.
  void meters(std::span<float, 8> out) const override;

 private:
  filter::Filter filter_;
  float sample_rate_ = 48000.0f;
  float envelope_ = 0.0f, cutoff_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
