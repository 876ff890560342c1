#include "dsp/builtin/factory.h"

#include "dsp/builtin/compressor.h"
#include "dsp/builtin/deesser.h"
#include "dsp/builtin/gate.h"
#include "dsp/builtin/limiter.h"
#include "dsp/module_factory.h"

namespace plenvor::dsp::builtin {

namespace {
constexpr ModuleEntry ENTRIES[] = {
    {"gate", make_processor<Gate>},
    {"compressor", make_processor<Compressor>},
    {"deesser", make_processor<DeEsser>},
    {"limiter", make_processor<Limiter>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::builtin
