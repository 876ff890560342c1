// Parameter list of the noise gate, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::builtin {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view GATE_HELP =
    "Noise gate / expander. Takes a sidechain key from another track or bus (fx_sidechain), so one track "
    "can open another.";
inline constexpr std::string_view GATE_FEATURES[] = {"gate", "expander", "stereo"};

inline constexpr ParamSpec GATE_PARAMS[] = {
    {"threshold_db", "dB", "opens above this level", -80.0, 0.0, -45.0},
    {"range_db", "dB", "attenuation when closed", -80.0, 0.0, -40.0},
    {"attack_ms", "ms", "opening time", 0.1, 50.0, 1.0},
    {"hold_ms", "ms", "hold before closing", 0.0, 500.0, 60.0},
    {"release_ms", "ms", "closing time", 5.0, 1000.0, 120.0},
};

// Positions in the list, by name.
inline constexpr size_t GATE_THRESHOLD = param_index(GATE_PARAMS, "threshold_db");
inline constexpr size_t GATE_RANGE = param_index(GATE_PARAMS, "range_db");
inline constexpr size_t GATE_ATTACK = param_index(GATE_PARAMS, "attack_ms");
inline constexpr size_t GATE_HOLD = param_index(GATE_PARAMS, "hold_ms");
inline constexpr size_t GATE_RELEASE = param_index(GATE_PARAMS, "release_ms");

}  // namespace plenvor::dsp::builtin
