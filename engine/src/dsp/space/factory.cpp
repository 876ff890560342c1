#include "dsp/space/factory.h"

#include "dsp/module_factory.h"
#include "dsp/space/echo.h"
#include "dsp/space/reverb.h"

namespace plenvor::dsp::space {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"delay", make_processor<Echo>},
    {"reverb", make_processor<Reverb>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::space
