// Builds the rack's units by index, each in its unprepared default state.
#pragma once

#include <cstddef>
#include <memory>

#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

// The unit at `index` (0 … 16, UnitIndex); null for any other index.
std::unique_ptr<Unit> make_unit(size_t index);

}  // namespace plenvor::dsp::ulvo::fx
