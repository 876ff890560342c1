// Why the multi-sampled player has nothing to play, in words for its user: no instrument
// installed, a folder that is gone, manifests that do not read, samples that did not load.
//
// Main thread and loader threads (they read the file system).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dsp/sampled/instrument.h"
#include "dsp/sampled/manifest.h"

namespace plenvor::dsp::sampled {

// Why the state names no instrument folder that holds a manifest; the manifests under the root
// that do not read are named too (one line each, after the first).
std::vector<std::string> unplayable(const State& state);

// What a loaded instrument lacks: its problems (at most a few, then how many more) and, when not
// one sample loaded, that it plays nothing.
std::vector<std::string> instrument_problems(const Inst& inst);

}  // namespace plenvor::dsp::sampled
