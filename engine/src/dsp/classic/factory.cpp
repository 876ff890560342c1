#include "dsp/classic/factory.h"

#include "dsp/classic/buscomp.h"
#include "dsp/classic/clipper.h"
#include "dsp/classic/fet.h"
#include "dsp/classic/opto.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::classic {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"fet", make_processor<Fet>},
    {"opto", make_processor<Opto>},
    {"buscomp", make_processor<BusComp>},
    {"clipper", make_processor<Clipper>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::classic
