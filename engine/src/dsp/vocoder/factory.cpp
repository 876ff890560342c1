#include "dsp/vocoder/factory.h"

#include "dsp/module_factory.h"
#include "dsp/vocoder/vocoder.h"

namespace plenvor::dsp::vocoder {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"vocoder", make_processor<Vocoder>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::vocoder
