// Parameter list of the opto compressor, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::classic {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view OPTO_HELP =
    "Slow, smooth, program-dependent leveller (light-dependent cell): about 10 ms attack, then a fast ~60 "
    "ms release of half the reduction and a slow 1-5 s tail that gets longer the longer and harder it was "
    "working. One control does the work: `peak_reduction`; `gain_db` makes it back up. `limit` 1 for a "
    "firmer "
    "ratio. Put it after a fast compressor to level a vocal or bass; `warmth` adds subtle tube colour.";
inline constexpr std::string_view OPTO_FEATURES[] = {"compressor", "mixing", "stereo"};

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
