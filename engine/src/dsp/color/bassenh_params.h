// Parameter list of the bass enhancer, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::color::bassenh {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view BASSENH_HELP =
    "Psychoacoustic bass: makes kick and bass audible on phones, laptops and small speakers without adding "
    "sub energy. freq is the crossover: the band below it is used to generate harmonics (2x, 3x, 4x the "
    "note) that the ear hears as the missing low note. harmonics sets how much of them; bass_db sets the "
    "level of the original low band (turn it down to save headroom while keeping the perceived bass). Use "
    "on a kick, 808 or bass track, or gently on the mix bus.";
inline constexpr std::string_view BASSENH_FEATURES[] = {"mixing", "stereo"};

inline constexpr ParamSpec BASSENH_PARAMS[] = {
    {"freq", "Hz", "crossover: harmonics are generated from everything below it", 40.0, 250.0, 100.0},
    {"harmonics", "", "amount of generated harmonics", 0.0, 1.0, 0.5},
    {"bass_db", "dB", "level of the original band below freq", -24.0, 6.0, 0.0},
    {"output_db", "dB", "output level", -12.0, 12.0, 0.0},
};

inline constexpr size_t BASSENH_FREQ = param_index(BASSENH_PARAMS, "freq");
inline constexpr size_t BASSENH_HARMONICS = param_index(BASSENH_PARAMS, "harmonics");
inline constexpr size_t BASSENH_BASS = param_index(BASSENH_PARAMS, "bass_db");
inline constexpr size_t BASSENH_OUTPUT = param_index(BASSENH_PARAMS, "output_db");

}  // namespace plenvor::dsp::color::bassenh
