#include "dsp/builtin/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::builtin {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("builtin", id); }

}  // namespace plenvor::dsp::builtin
