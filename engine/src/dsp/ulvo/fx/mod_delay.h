// The rack's chorus (two voices) and flanger (one voice): a delay swept by a sine, the voices half
// a cycle apart and the right channel a quarter cycle behind the left, with feedback and mix.
#pragma once

#include "dsp/lanes.h"
#include "dsp/ulvo/fx/delay_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class ModDelay final : public Unit {
 public:
  // Rows: rate_hz, depth_ms, delay_ms, feedback, mix.
  static constexpr size_t ROWS = 5;

  // One voice (the flanger) or two (the chorus).
  explicit ModDelay(size_t voices) : voices_(voices < 2 ? 1 : 2) {}

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  float wet(const DelayLine& line, Lanes sines, size_t first, float base, float depth, float dmax) const;

  DelayLine line_[2];
  size_t write_ = 0;
  size_t voices_;
  float sample_rate_ = 0.0f;
  float phase_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
