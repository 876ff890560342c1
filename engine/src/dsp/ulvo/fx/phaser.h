// The rack's phaser: two to eight first-order all-pass sections swept around a centre frequency
// by a sine, with feedback; the right channel runs a quarter cycle behind the left.
#pragma once

#include <array>

#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Phaser final : public Unit {
 public:
  // Rows: rate_hz, depth, center_hz, feedback, mix, stages.
  static constexpr size_t ROWS = 6;
  static constexpr size_t MAX_STAGES = 8;

  void prepare(float sample_rate, uint32_t /*max_block*/) override { sample_rate_ = sample_rate; }
  void reset() override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  float coefficient(float phase, float center_hz, float depth) const;
  void channel(float* x, size_t n, size_t stages, float a0, float a1, float feedback, float mix, size_t ch);

  std::array<std::array<float, MAX_STAGES>, 2> state_{};
  std::array<float, 2> last_{};
  float sample_rate_ = 48000.0f;
  float phase_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
