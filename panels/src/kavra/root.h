// What the panel's header works out before it draws: the preset a state text names, the factory
// preset an arrow steps to, and the level meter's length and colour.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kavra/kit.h"

namespace plenvor::panels::kavra {

// The preset the state text names; "Init" without text, for text that does not parse or names none.
std::string preset_name(const std::optional<std::string>& state);

// The factory preset an arrow loads: with n presets and the loaded one at k, the previous
// (direction -1) or next one, wrapping; the first when the loaded one is not a factory preset.
size_t step_target(size_t n, std::optional<size_t> k, int direction);

// The meter's length 0..1 for a level on the -48..0 dB scale, and the bar's colour.
float meter_fraction(float level);
Rgba meter_colour(float level);

}  // namespace plenvor::panels::kavra
