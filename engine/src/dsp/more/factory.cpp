#include "dsp/more/factory.h"

#include "dsp/module_factory.h"
#include "dsp/more/amp.h"
#include "dsp/more/chorus.h"
#include "dsp/more/imager.h"
#include "dsp/more/multiband.h"
#include "dsp/more/transient.h"

namespace plenvor::dsp::more {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"multiband", make_processor<Multiband>}, {"amp", make_processor<Amp>},
    {"imager", make_processor<Imager>},       {"transient", make_processor<Transient>},
    {"chorus", make_processor<Chorus>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::more
