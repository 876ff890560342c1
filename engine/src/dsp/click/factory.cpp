#include "dsp/click/factory.h"

#include "dsp/click/click.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::click {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"click", make_processor<Click>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::click
