// The drum-kit sampler's entry in the processor factory.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp::tonnell {

ProcessorBox create(std::string_view id);

}  // namespace plenvor::dsp::tonnell
