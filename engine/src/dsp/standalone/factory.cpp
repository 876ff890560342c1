#include "dsp/standalone/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::standalone {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("standalone", id); }

}  // namespace plenvor::dsp::standalone
