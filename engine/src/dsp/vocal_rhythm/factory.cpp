#include "dsp/vocal_rhythm/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::vocal_rhythm {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("vocal_rhythm", id); }

}  // namespace plenvor::dsp::vocal_rhythm
