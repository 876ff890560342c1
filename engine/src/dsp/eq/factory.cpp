#include "dsp/eq/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::eq {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("eq", id); }

}  // namespace plenvor::dsp::eq
