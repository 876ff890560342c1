#include "dsp/classic/factory.h"

#include "dsp/module_factory.h"

namespace plenvor::dsp::classic {

// The module's compressors and clipper join this table as they are built.
ProcessorBox create(std::string_view id) { return create_from({}, id); }

}  // namespace plenvor::dsp::classic
