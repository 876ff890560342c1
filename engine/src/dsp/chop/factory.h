// The processors of the slicer module, by registry id.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::chop {

// The module's processor for `id` in its default state, or null for an id it does not build.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::chop
