// The colour module's processors (lo-fi colour box, tube EQ, bass enhancer), by plug-in id. The
// saturator has a factory of its own.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::color {

// The module's processor for `id` (exact, case-sensitive) in its default state, or null.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::color
