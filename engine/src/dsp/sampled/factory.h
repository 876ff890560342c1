// The processors of the multi-sampled instrument module, by registry id.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::sampled {

// The module's processor for `id` in its default state, or null for an id it does not build.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::sampled
