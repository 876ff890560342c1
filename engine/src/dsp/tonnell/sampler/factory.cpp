#include "dsp/tonnell/sampler/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::tonnell {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("tonnell/sampler", id); }

}  // namespace plenvor::dsp::tonnell
