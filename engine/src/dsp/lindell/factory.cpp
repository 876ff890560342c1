#include "dsp/lindell/factory.h"

#include "dsp/lindell/proc.h"

namespace plenvor::lindell::proc {

dsp::ProcessorBox create(std::string_view id) { return id == "lindell" ? std::make_unique<Lindell>() : nullptr; }

std::unique_ptr<dsp::Prebuilt> prebuild_for(std::string_view id, const dsp::ParamMap& params,
                                            std::optional<std::string_view> state) {
  return id == "lindell" ? prebuild(params, state) : nullptr;
}

}  // namespace plenvor::lindell::proc
