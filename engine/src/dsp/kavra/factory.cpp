#include "dsp/kavra/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::kavra {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("kavra", id); }

}  // namespace plenvor::dsp::kavra
