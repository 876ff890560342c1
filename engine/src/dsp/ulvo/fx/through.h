// A unit that leaves the audio as it is: the place of a unit that is not built yet.
#pragma once

#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Through final : public Unit {
 public:
  void prepare(float /*sample_rate*/, uint32_t /*max_block*/) override {}
  void reset() override {}
  void run(std::span<const float> /*rows*/, std::span<float> /*left*/, std::span<float> /*right*/,
           const UnitCtx& /*ctx*/) override {}
};

}  // namespace plenvor::dsp::ulvo::fx
