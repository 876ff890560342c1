// The chord instrument's module in the engine's processor factory.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::lindell::proc {

dsp::ProcessorBox create(std::string_view id);

}  // namespace plenvor::lindell::proc
