#include "dsp/sampled/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::sampled {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("sampled", id); }

}  // namespace plenvor::dsp::sampled
