// A processor driven at the corners of its parameter ranges as a host may drive it: every rate and
// block size, with bad samples in its input, checked for allocation on the audio thread and for
// finite output soon after the bad samples.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/processor.h"

namespace plenvor::test {

// The registry's ids, in registry order, that one module's factory builds: a family's tests take
// their list from here, so that a processor joining the module is tested with it.
std::vector<std::string> module_ids(dsp::Maker module);

// Every parameter of the row at its minimum (or maximum).
dsp::ParamMap corner_params(const std::string& id, bool maximum);

// Runs the factory's processor of `id` at both corners, at 44.1, 96 and 192 kHz, in blocks of 1
// and 4096 frames, over 0.4 s of loud noise and silence with an infinite and a NaN sample at 0.1 s.
// Expects no allocation or free in process, set_params and reset, finite output from
// `recovery_seconds` after the bad samples, and finite meters 0 to 5. `adjust` may change the
// corner's parameters and the context before the run.
void expect_realtime_at_corners(
    const std::string& id, double recovery_seconds,
    const std::function<void(dsp::ParamMap&, dsp::ProcessCtx&, bool maximum)>& adjust = {});

}  // namespace plenvor::test
