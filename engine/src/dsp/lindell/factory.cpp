#include "dsp/lindell/factory.h"

#include "dsp/factory.h"

namespace plenvor::lindell::proc {

// The rows of the registry that name this module.
dsp::ProcessorBox create(std::string_view id) { return dsp::create_in("lindell", id); }

}  // namespace plenvor::lindell::proc
