#include "dsp/classic/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::classic {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("classic", id); }

}  // namespace plenvor::dsp::classic
