#include "dsp/click/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::click {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("click", id); }

}  // namespace plenvor::dsp::click
