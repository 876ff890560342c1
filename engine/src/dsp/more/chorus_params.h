// Parameter list of the chorus, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::more {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view CHORUS_HELP =
    "Stereo chorus / doubler. Short delay_ms with feedback gets flanger-like; rate near 0.3 with depth 5 "
    "thickens pads and backing vocals.";
inline constexpr std::string_view CHORUS_FEATURES[] = {"chorus", "stereo"};

inline constexpr ParamSpec CHORUS_PARAMS[] = {
    {"rate_hz", "Hz", "modulation rate", 0.05, 8.0, 0.8},
    {"depth_ms", "ms", "modulation depth", 0.0, 10.0, 3.0},
    {"delay_ms", "ms", "base delay", 1.0, 40.0, 12.0},
    {"feedback", "", "feedback", 0.0, 0.9, 0.0},
    {"mix", "", "wet level", 0.0, 1.0, 0.4},
};

inline constexpr size_t CHORUS_RATE = param_index(CHORUS_PARAMS, "rate_hz");
inline constexpr size_t CHORUS_DEPTH = param_index(CHORUS_PARAMS, "depth_ms");
inline constexpr size_t CHORUS_DELAY = param_index(CHORUS_PARAMS, "delay_ms");
inline constexpr size_t CHORUS_FEEDBACK = param_index(CHORUS_PARAMS, "feedback");
inline constexpr size_t CHORUS_MIX = param_index(CHORUS_PARAMS, "mix");

}  // namespace plenvor::dsp::more
