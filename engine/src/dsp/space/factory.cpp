#include "dsp/space/factory.h"

#include "dsp/module_factory.h"
#include "dsp/space/echo.h"

namespace plenvor::dsp::space {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"delay", make_processor<Echo>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::space
