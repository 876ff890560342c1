// Pitch-class and note names: "F#", "Bb", "C4", "A-1", or plain MIDI numbers. Any thread but the
// audio thread (they allocate for case mapping).
#pragma once

#include <optional>
#include <string_view>

namespace plenvor::analysis {

// 0 (C) to 11 (B) for a natural or a sharp or flat spelling that names one of the twelve pitch
// classes without wrapping ("C#", "Db", "db"); nothing for E#, B#, Cb, Fb or anything else. White
// space around the name is ignored.
std::optional<int> key_index(std::string_view name);

// A finite number as it stands ("60", "61.5", "-3"), or a name and an octave, (octave + 1) * 12 +
// pitch class ("C4" is 60, "C-1" is 0, "Bb3" is 58); nothing otherwise. No range check.
std::optional<float> parse_note(std::string_view text);

}  // namespace plenvor::analysis
