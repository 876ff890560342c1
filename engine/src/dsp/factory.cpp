#include "dsp/factory.h"

#include "dsp/builtin/gate.h"

namespace plenvor::dsp {

// Each processor joins this table when its module lands; ids not built yet give no processor.
ProcessorBox create(std::string_view id) {
  if (id == "gate") return std::make_unique<builtin::Gate>();
  return nullptr;
}

std::unique_ptr<Prebuilt> prebuild(std::string_view /*id*/, const ParamMap& /*params*/,
                                   std::optional<std::string_view> /*state*/) {
  return nullptr;
}

}  // namespace plenvor::dsp
