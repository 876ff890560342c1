#include "dsp/space/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::space {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("space", id); }

}  // namespace plenvor::dsp::space
