// "eq_band_add": one band added to the parametric EQ from a single command.
#pragma once

#include "answer/answer.h"
#include "model/plugin.h"

namespace plenvor::commands {

// Reads the band's settings from `args` ("freq" required; "type", "place", "gain", "q", "slope",
// "dyn_thresh", "dyn_range" optional), puts them into the first band of the snapshot's EQ map
// that is off and answers what the band now holds, or a message (the map unchanged).
answer::CommandAnswer eq_band_add(model::Plugin& snapshot, const json::Value& args);

}  // namespace plenvor::commands
