// Parameter list of the multiband compressor, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::more {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view MULTIBAND_HELP =
    "Three-band compressor (crossovers at low_freq and high_freq). For controlling low end on a bass or the "
    "mix bus, taming harsh upper mids only when they jump out, or gluing a master. Takes a sidechain key "
    "(fx_sidechain): each band then follows the same band of the key.";
inline constexpr std::string_view MULTIBAND_FEATURES[] = {"compressor", "mastering", "stereo"};

inline constexpr ParamSpec MULTIBAND_PARAMS[] = {
    {"low_freq", "Hz", "low/mid crossover", 40.0, 500.0, 150.0},
    {"high_freq", "Hz", "mid/high crossover", 800.0, 10000.0, 3000.0},
    {"low_threshold_db", "dB", "low band threshold", -60.0, 0.0, -20.0},
    {"low_ratio", ":1", "low band ratio", 1.0, 10.0, 2.0},
    {"low_gain_db", "dB", "low band output gain", -12.0, 12.0, 0.0},
    {"mid_threshold_db", "dB", "mid band threshold", -60.0, 0.0, -20.0},
    {"mid_ratio", ":1", "mid band ratio", 1.0, 10.0, 2.0},
    {"mid_gain_db", "dB", "mid band output gain", -12.0, 12.0, 0.0},
    {"high_threshold_db", "dB", "high band threshold", -60.0, 0.0, -20.0},
    {"high_ratio", ":1", "high band ratio", 1.0, 10.0, 2.0},
    {"high_gain_db", "dB", "high band output gain", -12.0, 12.0, 0.0},
    {"attack_ms", "ms", "attack (all bands)", 0.5, 200.0, 15.0},
    {"release_ms", "ms", "release (all bands)", 20.0, 1000.0, 150.0},
};

// Positions in the list, by name.
inline constexpr size_t MULTIBAND_LOW_FREQ = param_index(MULTIBAND_PARAMS, "low_freq");
// Looked up by name at compile time, so the string must match its row exactly.
inline constexpr size_t MULTIBAND_HIGH_FREQ = param_index(MULTIBAND_PARAMS, "high_freq");
// Threshold, ratio and gain of each band are gathered in Multiband's BAND_PARAMS table, which lets
// one loop serve all three bands.
inline constexpr size_t MULTIBAND_LOW_THRESHOLD = param_index(MULTIBAND_PARAMS, "low_threshold_db");
// The ratio becomes a slope of 1 - 1/ratio: at 2, a level 10 dB over the threshold is reduced by 5
// dB, and at 1 the band is not compressed.
inline constexpr size_t MULTIBAND_LOW_RATIO = param_index(MULTIBAND_PARAMS, "low_ratio");
// Applied after the reduction as a gliding linear factor; the detector does not hear it.
inline constexpr size_t MULTIBAND_LOW_GAIN = param_index(MULTIBAND_PARAMS, "low_gain_db");
inline constexpr size_t MULTIBAND_MID_THRESHOLD = param_index(MULTIBAND_PARAMS, "mid_threshold_db");
inline constexpr size_t MULTIBAND_MID_RATIO = param_index(MULTIBAND_PARAMS, "mid_ratio");
inline constexpr size_t MULTIBAND_MID_GAIN = param_index(MULTIBAND_PARAMS, "mid_gain_db");
inline constexpr size_t MULTIBAND_HIGH_THRESHOLD = param_index(MULTIBAND_PARAMS, "high_threshold_db");
inline constexpr size_t MULTIBAND_HIGH_RATIO = param_index(MULTIBAND_PARAMS, "high_ratio");
inline constexpr size_t MULTIBAND_HIGH_GAIN = param_index(MULTIBAND_PARAMS, "high_gain_db");
// Attack and release smooth the reduction in dB, not the level, and become per-sample coefficients
// that depend on the sample rate.
inline constexpr size_t MULTIBAND_ATTACK = param_index(MULTIBAND_PARAMS, "attack_ms");
inline constexpr size_t MULTIBAND_RELEASE = param_index(MULTIBAND_PARAMS, "release_ms");

}  // namespace plenvor::dsp::more
