#include "dsp/tune/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::tune {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("tune", id); }

}  // namespace plenvor::dsp::tune
