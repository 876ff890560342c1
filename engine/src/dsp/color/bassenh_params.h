// Parameter list of the bass enhancer, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::color::bassenh {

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
