// Parameter list of the transient shaper, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::more {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view TRANSIENT_HELP =
    "Level-independent attack and sustain control. More attack for punch on drums, less sustain to dry up "
    "room or ring.";
inline constexpr std::string_view TRANSIENT_FEATURES[] = {"transient-shaper", "stereo"};

inline constexpr ParamSpec TRANSIENT_PARAMS[] = {
    {"attack_db", "dB", "boost or soften the hit", -12.0, 12.0, 0.0},
    {"sustain_db", "dB", "lengthen or shorten the tail", -12.0, 12.0, 0.0},
};

inline constexpr size_t TRANSIENT_ATTACK = param_index(TRANSIENT_PARAMS, "attack_db");
inline constexpr size_t TRANSIENT_SUSTAIN = param_index(TRANSIENT_PARAMS, "sustain_db");

}  // namespace plenvor::dsp::more
