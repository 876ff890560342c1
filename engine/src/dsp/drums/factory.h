// The processors of the drums module, by plug-in id.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::drums {

// The module's processor for `id` in its default state, or null for an id it does not build.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::drums
