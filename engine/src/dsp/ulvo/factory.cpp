#include "dsp/ulvo/factory.h"

#include "dsp/module_factory.h"
#include "dsp/ulvo/synth.h"

namespace plenvor::dsp::ulvo {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"ulvo", make_processor<synth::Ulvo>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::ulvo
