// What an editor's frame shows that can change without any input, apart from what its panel read
// in the tap (dsp::TapWatch): the parameter values, the saved state, the host's tempo, transport
// and sample rate, and which tap the processor publishes. Its signature costs a few hundred relaxed
// loads, so the frame clock can read it at every tick and run the GUI only when it moved.
// [main-thread]
#pragma once

#include <cstdint>

#include "clap/instance.h"
#include "dsp/tap.h"

namespace plenvor::clap::gui {

// Changes (but for a 64-bit collision) whenever anything above changed.
uint64_t frame_inputs(const Instance& instance, const dsp::FxTap* tap);

}  // namespace plenvor::clap::gui
