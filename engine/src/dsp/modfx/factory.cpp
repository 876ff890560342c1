#include "dsp/modfx/factory.h"

#include "dsp/factory.h"

namespace plenvor::dsp::modfx {

// The rows of the registry that name this module.
ProcessorBox create(std::string_view id) { return create_in("modfx", id); }

}  // namespace plenvor::dsp::modfx
