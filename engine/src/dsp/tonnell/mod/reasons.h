// Why the drum-kit sampler has nothing to play, in words for its user: no kit chosen or installed,
// a kit folder that is gone, a manifest that does not read, files of the kit that failed.
//
// Main thread and loader threads (they read the file system).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dsp/tonnell/kit/loading.h"
#include "dsp/tonnell/state/state.h"

namespace plenvor::dsp::tonnell {

// Why the state's kit cannot be loaded (nothing when its manifest reads); when no kit is found,
// the kit folders in the kits folder whose manifests do not read follow, one line each.
std::vector<std::string> unplayable(const state::State& s);

// What a loaded kit lacks: its failed files (at most a few, then how many more) and, when no pad
// has a sound left, that the kit plays nothing.
std::vector<std::string> kit_problems(const kit::Kit& k);

}  // namespace plenvor::dsp::tonnell
