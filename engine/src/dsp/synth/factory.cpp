#include "dsp/synth/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::synth {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("synth", id); }

}  // namespace plenvor::dsp::synth
