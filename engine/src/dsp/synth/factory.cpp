#include "dsp/synth/factory.h"

#include "dsp/module_factory.h"
#include "dsp/synth/synth.h"

namespace plenvor::dsp::synth {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"synth", make_processor<Synth>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::synth
