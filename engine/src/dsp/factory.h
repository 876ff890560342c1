// Builds the processor of a registry id (its row's maker), and the heavy objects some processors
// take prebuilt (its row's prebuild hook).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp {

// The processor for an id in its default state (tap at 48 kHz), or null for an id no factory
// knows. Allocates: never call on the audio thread.
ProcessorBox create(std::string_view id);

// The processor for an id whose registry row names `module` (its folder under dsp/, as "classic" or
// "tovrin/rig"), or null: the processors a module's tests cover.
ProcessorBox create_in(std::string_view module, std::string_view id);

// Test seam: a maker asked before the built-in table, for processors that exist only in test
// programs. Set it before any processor is created; null removes it.
using Maker = ProcessorBox (*)(std::string_view id);
void set_test_maker(Maker maker);

// Heavy state built off the audio thread for the processor of an id; null for ids that take none.
std::unique_ptr<Prebuilt> prebuild(std::string_view id, const ParamMap& params,
                                   std::optional<std::string_view> state);

// Test seam: a prebuilder asked before the built-in ones, for test programs. Set it before any
// instance is initialised; null removes it.
using Prebuilder = std::unique_ptr<Prebuilt> (*)(std::string_view id, const ParamMap& params,
                                                 std::optional<std::string_view> state);
void set_test_prebuilder(Prebuilder prebuilder);

}  // namespace plenvor::dsp
