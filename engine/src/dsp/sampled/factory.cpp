#include "dsp/sampled/factory.h"

#include "dsp/module_factory.h"
#include "dsp/sampled/player.h"

namespace plenvor::dsp::sampled {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"sampled", make_processor<player::Sampler>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::sampled
