// The synthesizer's per-instrument state text: {"preset": name or null, "user": [table or null,
// ...]}, the user wavetable slots in slot order.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "dsp/ulvo/recipes.h"

namespace plenvor::dsp::ulvo::patch {

inline constexpr size_t USER_SLOTS = 3;

// Exactly three slots: the state's "user" list padded with empty slots or cut to three. An absent
// or unreadable text, or a list that does not read as user tables, gives three empty slots.
std::array<std::optional<recipes::UserTable>, USER_SLOTS> user_tables(std::optional<std::string_view> text);

}  // namespace plenvor::dsp::ulvo::patch
