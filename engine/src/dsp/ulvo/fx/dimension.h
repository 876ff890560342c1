// The rack's dimension: four slowly moving taps per channel, added to the dry signal with
// alternating weights, for a wide stereo thickening.
#pragma once

#include "dsp/ulvo/fx/delay_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Dimension final : public Unit {
 public:
  // Rows: amount, rate_hz, mix.
  static constexpr size_t ROWS = 3;

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  DelayLine line_[2];
  size_t write_ = 0;
  float sample_rate_ = 0.0f;
  float phase_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
