#include "dsp/tonnell/sampler/factory.h"

#include "dsp/module_factory.h"
#include "dsp/tonnell/sampler/sampler.h"

namespace plenvor::dsp::tonnell {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"tonnell", make_processor<sampler::Tonnell>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::tonnell
