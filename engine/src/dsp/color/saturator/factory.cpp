#include "dsp/color/saturator/factory.h"

#include "dsp/color/saturator/saturator.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::color::saturator {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"saturator", make_processor<Saturator>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::color::saturator
