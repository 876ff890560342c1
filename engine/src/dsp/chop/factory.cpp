#include "dsp/chop/factory.h"

#include "dsp/chop/chop.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::chop {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"chop", make_processor<Chop>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::chop
