#include "dsp/eq/factory.h"

#include "dsp/eq/eq.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::eq {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"eq", make_processor<Eq>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::eq
