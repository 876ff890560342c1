// The rack's compressor unit: the suite's compressor, or in multiband mode the three-band squash.
// Both stay prepared, so switching the mode changes which one runs from the next slice on.
#pragma once

#include <array>

#include "dsp/builtin/compressor.h"
#include "dsp/params.h"
#include "dsp/ulvo/fx/ott.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Comp final : public Unit {
 public:
  // Rows: mode, amount, threshold_db, ratio, attack_ms, release_ms, makeup_db, mix.
  static constexpr size_t ROWS = 8;

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Hands threshold, ratio, attack, release and make-up on to the compressor when one moved.
  void configure(std::span<const float> rows) override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  builtin::Compressor compressor_;
  Ott ott_;
  ParamBuf buf_;
  std::array<float, 5> handed_{};
};

}  // namespace plenvor::dsp::ulvo::fx
