#include "dsp/drums/factory.h"

#include "dsp/drums/drums.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::drums {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"drums", make_processor<Drums>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::drums
