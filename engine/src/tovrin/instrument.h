// Which instrument an amp rig is voiced for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plenvor::tovrin {

enum class Instrument : uint8_t { guitar = 0, bass = 1 };

// "guitar" or "bass", the rig text's form.
std::string_view instrument_word(Instrument instrument);

// The rig text's strict form: exactly "guitar" or "bass".
std::optional<Instrument> instrument_from_word(std::string_view word);

// A command argument's lenient form: trimmed and lower-cased, then "gtr", "guitar" or "electric
// guitar" for guitar, "bass" or "bass guitar" for bass.
std::optional<Instrument> parse_instrument(std::string_view text);

}  // namespace plenvor::tovrin
