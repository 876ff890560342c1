#include "dsp/drums/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::drums {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("drums", id); }

}  // namespace plenvor::dsp::drums
