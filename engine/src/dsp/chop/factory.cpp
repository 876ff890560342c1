#include "dsp/chop/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::chop {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("chop", id); }

}  // namespace plenvor::dsp::chop
