// Parameter list of the limiter, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::builtin {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view LIMITER_HELP =
    "Look-ahead brickwall limiter (5 ms). Push `gain_db` into `ceiling_db` for loudness.";
inline constexpr std::string_view LIMITER_FEATURES[] = {"limiter", "mastering", "stereo"};

inline constexpr ParamSpec LIMITER_PARAMS[] = {
    {"gain_db", "dB", "input gain", -12.0, 24.0, 0.0},
    {"ceiling_db", "dB", "output ceiling", -12.0, 0.0, -1.0},
    {"release_ms", "ms", "release time", 10.0, 1000.0, 120.0},
};

// Positions in the list, by name.
inline constexpr size_t LIMITER_GAIN = param_index(LIMITER_PARAMS, "gain_db");
inline constexpr size_t LIMITER_CEILING = param_index(LIMITER_PARAMS, "ceiling_db");
inline constexpr size_t LIMITER_RELEASE = param_index(LIMITER_PARAMS, "release_ms");

}  // namespace plenvor::dsp::builtin
