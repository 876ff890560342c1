#include "dsp/more/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::more {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("more", id); }

}  // namespace plenvor::dsp::more
