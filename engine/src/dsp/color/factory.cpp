#include "dsp/color/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::color {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("color", id); }

}  // namespace plenvor::dsp::color
