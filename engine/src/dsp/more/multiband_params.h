// Parameter list of the multiband compressor, in engine-index order.
#pragma once

#include "dsp/registry.h"

namespace plenvor::dsp::more {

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

}  // namespace plenvor::dsp::more
