// Parameter list of the opto compressor, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::classic {

inline constexpr ParamSpec OPTO_PARAMS[] = {
    {"peak_reduction", "", "how hard the light cell is driven; the only compression control (0 = none)", 0.0,
     1.0, 0.4},
    {"gain_db", "dB", "make-up gain", -12.0, 30.0, 0.0},
    {"limit", "bool", "0 compress (gentle ratio, wide knee), 1 limit (higher ratio, firmer knee)", 0.0, 1.0,
     0.0},
    {"warmth", "", "tube colour of the output stage, mostly even harmonics: 0 clean, 1 obvious", 0.0, 1.0,
     0.3},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
};

// Positions in the list, by name.
inline constexpr size_t OPTO_PEAK_REDUCTION = param_index(OPTO_PARAMS, "peak_reduction");
inline constexpr size_t OPTO_GAIN = param_index(OPTO_PARAMS, "gain_db");
inline constexpr size_t OPTO_LIMIT = param_index(OPTO_PARAMS, "limit");
inline constexpr size_t OPTO_WARMTH = param_index(OPTO_PARAMS, "warmth");
inline constexpr size_t OPTO_MIX = param_index(OPTO_PARAMS, "mix");

}  // namespace plenvor::dsp::classic
