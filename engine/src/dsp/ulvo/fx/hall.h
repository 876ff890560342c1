// The hall unit: the suite's algorithmic reverb at full wet, mixed with the dry signal here. Its
// settings are handed on outside the audio loop, and only when one of them moved.
#pragma once

#include <array>

#include "dsp/params.h"
#include "dsp/space/reverb.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Hall final : public Unit {
 public:
  Hall();

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Rows: size, damping, predelay_ms, low_cut, width (and mix, read by run).
  void configure(std::span<const float> params) override;
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;

  // The settings last handed to the reverb (its parameter names), for working out its decay.
  const ParamMap& handed_on() const { return buffer_.map; }

 private:
  space::Reverb reverb_;
  ParamBuf buffer_;
  std::array<float, 5> handed_{};  // NaN after prepare: the next configure hands everything on
};

}  // namespace plenvor::dsp::ulvo::fx
