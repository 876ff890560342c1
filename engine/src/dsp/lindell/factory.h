// The chord instrument's entries in the engine's processor factory and prebuild chain.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "dsp/params.h"
#include "dsp/processor.h"

namespace plenvor::lindell::proc {

dsp::ProcessorBox create(std::string_view id);

// Its chord set, built off the audio thread; none for any other id.
std::unique_ptr<dsp::Prebuilt> prebuild_for(std::string_view id, const dsp::ParamMap& params,
                                            std::optional<std::string_view> state);

}  // namespace plenvor::lindell::proc
