// Driving one effects-rack unit as the rack does: prepared for a rate, then fed in slices of at
// most 64 frames whose context carries the slice's own song position.
#pragma once

#include <initializer_list>
#include <vector>

#include "dsp/processor.h"
#include "dsp/ulvo/fx/unit.h"
#include "support/signal.h"

namespace plenvor::test {

struct UnitRun {
  std::vector<float> rows;
  dsp::ProcessCtx ctx{};   // the context of the first slice; its position advances slice by slice
  float key_hz = 220.0f;
};

// Runs `signal` through a prepared unit in place; answers the context after the last slice.
dsp::ProcessCtx run_unit(dsp::ulvo::fx::Unit& unit, Stereo& signal, const UnitRun& run);

// A unit of type U prepared (and reset) at the rate.
template <class U>
U prepared_unit(float sample_rate) {
  U u;
  u.prepare(sample_rate, 64);
  u.reset();
  return u;
}

}  // namespace plenvor::test
