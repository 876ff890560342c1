#include "dsp/modfx/factory.h"

#include "dsp/modfx/flanger.h"
#include "dsp/modfx/phaser.h"
#include "dsp/modfx/tremolo.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::modfx {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"phaser", make_processor<Phaser>},
    {"flanger", make_processor<Flanger>},
    {"tremolo", make_processor<Tremolo>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::modfx
