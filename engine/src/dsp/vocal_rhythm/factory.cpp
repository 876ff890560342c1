#include "dsp/vocal_rhythm/factory.h"

#include "dsp/module_factory.h"
#include "dsp/vocal_rhythm/halftime.h"
#include "dsp/vocal_rhythm/resonance.h"
#include "dsp/vocal_rhythm/rider.h"
#include "dsp/vocal_rhythm/voice.h"

namespace plenvor::dsp::vocal_rhythm {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"voice", make_processor<voice::Voice>},
    {"resonance", make_processor<resonance::Resonance>},
    {"rider", make_processor<rider::Rider>},
    {"halftime", make_processor<halftime::Halftime>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::vocal_rhythm
