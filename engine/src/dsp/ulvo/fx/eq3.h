// The rack's three-band EQ: a low shelf, a mid bell and a high shelf in series per channel,
// redesigned only when one of the seven settings moves.
#pragma once

#include <array>

#include "dsp/biquad.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Eq3 final : public Unit {
 public:
  // Rows: low_hz, low_db, mid_hz, mid_db, mid_q, high_hz, high_db.
  static constexpr size_t ROWS = 7;

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  std::array<std::array<Biquad, 3>, 2> sections_{};  // per channel: low shelf, bell, high shelf
  std::array<float, ROWS> designed_{};
  float sample_rate_ = 48000.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
