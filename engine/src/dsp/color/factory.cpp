#include "dsp/color/factory.h"

#include "dsp/color/bassenh.h"
#include "dsp/color/retro/retro.h"
#include "dsp/color/tubeeq.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::color {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"retro", make_processor<retro::Retro>},
    {"tubeeq", make_processor<tubeeq::TubeEq>},
    {"bassenh", make_processor<bassenh::BassEnh>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::color
