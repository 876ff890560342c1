#include "dsp/vocoder/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::vocoder {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("vocoder", id); }

}  // namespace plenvor::dsp::vocoder
