#include "dsp/kavra/factory.h"

#include "dsp/kavra/synth.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::kavra {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"kavra", make_processor<synth::Kavra>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::kavra
