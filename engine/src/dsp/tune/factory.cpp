#include "dsp/tune/factory.h"

#include "dsp/module_factory.h"
#include "dsp/tune/tune.h"

namespace plenvor::dsp::tune {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"tune", make_processor<Tune>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::tune
