// The resonator unit: five tuned feedback strings, excited by the input, ringing at the played
// note (the key frequency the owner passes) in one of six chord shapes, panned across the field.
#pragma once

#include <array>

#include "dsp/ulvo/fx/ring_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Resonator final : public Unit {
 public:
  static constexpr size_t STRINGS = 5;

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Rows: tune, chord, decay, damping, mix.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;

 private:
  std::array<RingLine, STRINGS> lines_;
  size_t write_ = 0;
  float sample_rate_ = 0.0f;
  std::array<float, STRINGS> damp_{}, delay_{};
  float dc_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
