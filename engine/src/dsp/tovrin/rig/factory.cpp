#include "dsp/tovrin/rig/factory.h"

#include "dsp/factory.h"

namespace plenvor::tovrin::rig {

// The rows of the registry that name this module.
dsp::ProcessorBox create(std::string_view id) { return dsp::create_in("tovrin/rig", id); }

}  // namespace plenvor::tovrin::rig
