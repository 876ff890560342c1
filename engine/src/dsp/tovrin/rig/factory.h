// The amp rig effect's entry in the engine's processor factory.
#pragma once

#include <string_view>

#include "dsp/processor.h"

namespace plenvor::tovrin::rig {

dsp::ProcessorBox create(std::string_view id);

}  // namespace plenvor::tovrin::rig
