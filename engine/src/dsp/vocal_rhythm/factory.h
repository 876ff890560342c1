// The vocal and rhythm effects (voice shifter, resonance suppressor, vocal rider, halftime), by
// registry id.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::vocal_rhythm {

// The module's processor for `id` (exact, case-sensitive) in its default state, or null.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::vocal_rhythm
