// The display record of the rig in use: kept up to date from the editor's snapshot, rebuilt only
// when the slot's state text really changed (a new revision costs one hash of the text, a steady
// frame a comparison), and the two small readings the views make of it. [main-thread]
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "model/plugin.h"
#include "tovrin/state.h"
#include "ui/context.h"

namespace plenvor::panels::tovrin {

// Brings the record up to date with the snapshot seen at `revision`. A missing or unreadable rig
// shows the guitar "crunch" starting rig.
void derive(Derived& derived, const model::Plugin& plugin, uint64_t revision);

// The hash the record keeps of a state text (none hashes as the empty text).
uint64_t state_hash(const std::optional<std::string>& text);

// The "what is playing" title and explanation for the instrument word.
std::pair<std::string, std::string> playing(const Derived& derived, std::string_view word);

// The height an advice line takes as a 10.5-point paragraph wrapped at `width`.
float advice_height(ui::Context& cx, std::string_view text, float width);

// Whole number with halves to even, as the views write scores and percentages.
std::string whole(double v);

}  // namespace plenvor::panels::tovrin
