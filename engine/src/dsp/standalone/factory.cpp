#include "dsp/standalone/factory.h"

#include <memory>

#include "dsp/module_factory.h"
#include "dsp/ulvo/fx/dist.h"
#include "dsp/ulvo/fx/gate.h"
#include "dsp/ulvo/fx/ott.h"
#include "dsp/ulvo/fx/pump.h"
#include "dsp/ulvo/fx/shifter.h"
#include "dsp/ulvo/fx/shimmer.h"
#include "dsp/ulvo/fx/standalone.h"
#include "dsp/ulvo/fx/standalone_params.h"
#include "dsp/ulvo/fx/wah.h"

namespace plenvor::dsp::standalone {

namespace {
using ulvo::fx::Standalone;

template <class U, const auto& PARAMS>
ProcessorBox make() {
  return std::make_unique<Standalone>(std::make_unique<U>(), PARAMS);
}

constexpr ModuleEntry ENTRIES[] = {
    {"ott", make<ulvo::fx::OttUnit, ulvo::fx::OTT_PARAMS>},
    {"pump", make<ulvo::fx::Pump, ulvo::fx::PUMP_PARAMS>},
    {"gater", make<ulvo::fx::Gate, ulvo::fx::GATER_PARAMS>},
    {"shimmer", make<ulvo::fx::Shimmer, ulvo::fx::SHIMMER_PARAMS>},
    {"shifter", make<ulvo::fx::Shifter, ulvo::fx::SHIFTER_PARAMS>},
    {"autowah", make<ulvo::fx::Wah, ulvo::fx::AUTOWAH_PARAMS>},
    {"distortion", make<ulvo::fx::Dist, ulvo::fx::DISTORTION_PARAMS>},
};
}  // namespace

ProcessorBox create(std::string_view id) { return create_from(ENTRIES, id); }

}  // namespace plenvor::dsp::standalone
