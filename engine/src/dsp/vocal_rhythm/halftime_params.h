// Parameter list of the halftime and stutter effect, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::vocal_rhythm::halftime {

// Value names, one per value from the minimum.
inline constexpr std::string_view HALFTIME_MODE_NAMES[] = {"halftime", "stutter", "reverse", "tape stop"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view HALFTIME_HELP =
    "Tempo-synced rhythm effect on whatever plays through it: halftime (the window plays at half speed, an "
    "octave down: the half-time drop), stutter (the first slice repeats, 1/4 to 1/32), reverse (slices "
    "played backwards) and tape stop (slows to a halt).";
inline constexpr std::string_view HALFTIME_FEATURES[] = {"glitch", "stereo"};

inline constexpr ParamSpec HALFTIME_PARAMS[] = {
    {"mode", "enum",
     "0 halftime (half speed, an octave down), 1 stutter (repeat the first slice), 2 reverse (each slice "
     "played backwards), 3 tape stop (slows to a halt); settable by name",
     0, 3, 0, HALFTIME_MODE_NAMES},
    {"length_beats", "beats", "the window, synced to the beat grid", 0.25, 8, 4},
    {"slice_beats", "beats", "stutter and reverse slice", 0.0625, 2, 0.25},
    {"active", "bool", "effect on", 0, 1, 1},
    {"pattern", "steps", "which of every eight windows are affected, bit 0 = the first", 0, 255, 255},
    {"mix", "", "dry/wet while the effect is on", 0, 1, 1},
    {"smooth_ms", "ms", "crossfade at every jump", 1, 20, 4},
};

inline constexpr size_t HALFTIME_MODE = param_index(HALFTIME_PARAMS, "mode");
inline constexpr size_t HALFTIME_LENGTH = param_index(HALFTIME_PARAMS, "length_beats");
inline constexpr size_t HALFTIME_SLICE = param_index(HALFTIME_PARAMS, "slice_beats");
inline constexpr size_t HALFTIME_ACTIVE = param_index(HALFTIME_PARAMS, "active");
inline constexpr size_t HALFTIME_PATTERN = param_index(HALFTIME_PARAMS, "pattern");
inline constexpr size_t HALFTIME_MIX = param_index(HALFTIME_PARAMS, "mix");
inline constexpr size_t HALFTIME_SMOOTH = param_index(HALFTIME_PARAMS, "smooth_ms");

}  // namespace plenvor::dsp::vocal_rhythm::halftime
