#include "dsp/color/saturator/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::color::saturator {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("color/saturator", id); }

}  // namespace plenvor::dsp::color::saturator
