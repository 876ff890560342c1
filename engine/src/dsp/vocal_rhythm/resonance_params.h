// Parameter list of the resonance suppressor, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::vocal_rhythm::resonance {

// Value names, one per value from the minimum.
inline constexpr std::string_view RESONANCE_STEREO_NAMES[] = {"stereo", "mid/side", "mid only", "side only"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view RESONANCE_HELP =
    "Dynamic resonance suppressor: finds the frequencies that ring or stick out of the sound moment to "
    "moment (harsh 2-5 kHz on a vocal, boxy room modes, cymbal fizz, whistling guitar) and pulls only those "
    "down, leaving the rest of the tone alone.";
// The hosts' own category words, separate from the help text above.
inline constexpr std::string_view RESONANCE_FEATURES[] = {"equalizer", "mixing", "stereo"};

// A row holds name, unit, help, minimum, maximum and default, and an enum row adds its value
// names. Row position is the engine index: depth_db is 0 and output_db is 10. The stereo row spans
// 0 to 3, so RESONANCE_STEREO_NAMES must keep four names in that order.
inline constexpr ParamSpec RESONANCE_PARAMS[] = {
    {"depth_db", "dB", "largest cut", 0, 24, 6},
    {"sharpness", "", "narrowness of each cut", 0, 1, 0.6},
    {"selectivity", "", "how far a peak must stick out", 0, 1, 0.5},
    {"low_hz", "Hz", "bottom of the focus range", 20, 20000, 200},
    {"high_hz", "Hz", "top of the focus range", 20, 20000, 16000},
    {"attack_ms", "ms", "how fast a cut comes in", 1, 100, 5},
    {"release_ms", "ms", "how fast it lets go", 10, 1000, 120},
    {"stereo", "enum",
     "0 stereo (linked), 1 mid/side (each on its own), 2 mid only, 3 side only; settable by name", 0, 3, 0,
     RESONANCE_STEREO_NAMES},
    {"delta", "bool", "listen to what is removed", 0, 1, 0},
    {"mix", "", "how much of the processing is applied", 0, 1, 1},
    {"output_db", "dB", "output trim", -12, 12, 0},
};

// Looking the index up by name lets the constant follow its row when the table is reordered;
// renaming a row means changing the string here too.
inline constexpr size_t RESONANCE_DEPTH = param_index(RESONANCE_PARAMS, "depth_db");
inline constexpr size_t RESONANCE_SHARPNESS = param_index(RESONANCE_PARAMS, "sharpness");
inline constexpr size_t RESONANCE_SELECTIVITY = param_index(RESONANCE_PARAMS, "selectivity");
// Both ends of the focus range span 20 to 20000 Hz independently, so the table itself does not
// keep low_hz below high_hz.
inline constexpr size_t RESONANCE_LOW = param_index(RESONANCE_PARAMS, "low_hz");
inline constexpr size_t RESONANCE_HIGH = param_index(RESONANCE_PARAMS, "high_hz");
inline constexpr size_t RESONANCE_ATTACK = param_index(RESONANCE_PARAMS, "attack_ms");
inline constexpr size_t RESONANCE_RELEASE = param_index(RESONANCE_PARAMS, "release_ms");
// Index 7, an enum value: its number selects the name at the same position.
inline constexpr size_t RESONANCE_STEREO = param_index(RESONANCE_PARAMS, "stereo");
inline constexpr size_t RESONANCE_DELTA = param_index(RESONANCE_PARAMS, "delta");
inline constexpr size_t RESONANCE_MIX = param_index(RESONANCE_PARAMS, "mix");
// The last row, index 10; its limits of -12 and 12 dB are about 0.25 and 4 times in amplitude.
inline constexpr size_t RESONANCE_OUTPUT = param_index(RESONANCE_PARAMS, "output_db");

}  // namespace plenvor::dsp::vocal_rhythm::resonance
