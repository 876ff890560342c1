// Pitch-class names and note names with octave, as users type them ("F#", "Db4", "C-1").
#pragma once

#include <optional>
#include <string_view>

namespace plenvor::analysis {

// Pitch class 0 (C) to 11 (B) of a key name; trimmed and read case-insensitively. Only the
// sharps and flats that name a black key are accepted ("E#" and "Cb" are not).
std::optional<int> key_index(std::string_view name);

// A MIDI note number from a number ("60", "61.5") or a note name with octave ("C4" is 60,
// "C-1" is 0, "Bb3" is 58). No range check.
std::optional<float> parse_note(std::string_view text);

}  // namespace plenvor::analysis
