#include "dsp/ulvo/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::ulvo {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("ulvo", id); }

}  // namespace plenvor::dsp::ulvo
