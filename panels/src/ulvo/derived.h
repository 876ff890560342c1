// What the panel derives from the plug-in's saved-state text (the loaded preset's name and the
// user wavetable slots), refreshed only when the text or the snapshot's identity changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/plugin.h"
#include "ulvo/state.h"

namespace plenvor::panels::ulvo {

// A fingerprint of the whole state text (SipHash-1-3 over its length and every byte), so that any
// edit, wherever it is, is seen; an absent text has a fixed value of its own.
uint64_t state_print(const std::optional<std::string>& text);

// Re-derives when the snapshot's identity or state fingerprint differs from the last one. A text
// that does not read as the synthesizer's state gives "Init" and three empty user slots.
// Answers whether it re-derived.
bool refresh_derived(Derived& derived, const model::Plugin& snapshot);

// The display name of wavetable `index`: a factory table's name (0..159), else the user slot's
// table name or "User 1".."User 3" (a slot past the third counts as the third).
std::string table_name(const UlvoState& state, size_t index);

}  // namespace plenvor::panels::ulvo
