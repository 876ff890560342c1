// The saturator, by plug-in id.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::color::saturator {

// The saturator for "saturator" in its default state, or null for any other id.
ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::color::saturator
