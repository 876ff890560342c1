// Parameter list of the vocal rider, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::vocal_rhythm::rider {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view RIDER_HELP =
    "Rides the vocal's gain toward a target level in real time, before compression, like an engineer riding "
    "the fader: quiet words come up, loud ones come down, at most range_db either way, at speed_ms.";
inline constexpr std::string_view RIDER_FEATURES[] = {"mixing", "utility", "stereo"};

inline constexpr ParamSpec RIDER_PARAMS[] = {
    {"target_db", "dB", "RMS level the voice is ridden toward", -40, -6, -18},
    {"range_db", "dB", "most boost or cut", 0, 18, 6},
    {"speed_ms", "ms", "how quickly it rides", 20, 2000, 250},
    {"gate_db", "dB", "below this the input is never boosted", -80, -20, -50},
    {"output_db", "dB", "output trim", -12, 12, 0},
    {"voice_only", "bool", "measure through an 80 Hz high-pass so rumble and pops do not count", 0, 1, 1},
};

inline constexpr size_t RIDER_TARGET = param_index(RIDER_PARAMS, "target_db");
inline constexpr size_t RIDER_RANGE = param_index(RIDER_PARAMS, "range_db");
inline constexpr size_t RIDER_SPEED = param_index(RIDER_PARAMS, "speed_ms");
inline constexpr size_t RIDER_GATE = param_index(RIDER_PARAMS, "gate_db");
inline constexpr size_t RIDER_OUTPUT = param_index(RIDER_PARAMS, "output_db");
inline constexpr size_t RIDER_VOICE_ONLY = param_index(RIDER_PARAMS, "voice_only");

}  // namespace plenvor::dsp::vocal_rhythm::rider
