#include "dsp/more/factory.h"

#include "dsp/module_factory.h"
#include "dsp/more/multiband.h"

namespace plenvor::dsp::more {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"multiband", make_processor<Multiband>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::more
