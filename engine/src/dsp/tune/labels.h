// The names of the pitch effects' choices, as their editors show them and hosts list them: one
// table each, read by the parameter lists and the panels alike.
#pragma once

#include <string_view>

namespace plenvor::dsp::tune {

// The twelve pitch classes, C = 0.
inline constexpr std::string_view NOTE_NAMES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                    "F#", "G",  "G#", "A",  "A#", "B"};

// The scales in their parameter order; the last, "Custom", only the vocal tune offers.
inline constexpr std::string_view SCALE_LABELS[14] = {
    "Major",         "Minor",   "Chromatic",        "Dorian",           "Phrygian", "Lydian",
    "Mixolydian",    "Locrian", "Major pentatonic", "Minor pentatonic", "Blues",    "Harmonic minor",
    "Melodic minor", "Custom"};

// The detector's pitch ranges.
inline constexpr std::string_view VOICE_LABELS[4] = {"Bass / Baritone", "Alto / Tenor", "Soprano",
                                                     "Instrument"};

// No added latency, or a look-ahead for cleaner note starts.
inline constexpr std::string_view MODE_LABELS[2] = {"Live", "Mix"};

// A custom scale's note: never a target, a target, or left as sung.
inline constexpr std::string_view NOTE_STATE_LABELS[3] = {"Off", "On", "Bypass"};

}  // namespace plenvor::dsp::tune
