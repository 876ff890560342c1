// Parameter list of the compressor, in engine-index order.
#pragma once

#include "dsp/registry.h"

namespace plenvor::dsp::builtin {

inline constexpr ParamSpec COMPRESSOR_PARAMS[] = {
    {"threshold_db", "dB", "level above which gain reduction starts", -60.0, 0.0, -18.0},
    {"ratio", ":1", "compression ratio", 1.0, 20.0, 3.0},
    {"attack_ms", "ms", "attack time", 0.1, 200.0, 10.0},
    {"release_ms", "ms", "release time", 10.0, 2000.0, 120.0},
    {"knee_db", "dB", "soft knee width", 0.0, 24.0, 6.0},
    {"makeup_db", "dB", "make-up gain", -12.0, 24.0, 0.0},
    {"mix", "", "dry/wet (parallel compression below 1)", 0.0, 1.0, 1.0},
    {"range_db", "dB",
     "most gain reduction allowed; 60 = no limit. With a sidechain key and a low threshold this is the "
     "ducking "
     "depth",
     0.0, 60.0, 60.0},
    {"key_hpf_hz", "Hz",
     "high-pass on what the detector hears (its own input or the sidechain key); 20 = off", 20.0, 2000.0,
     20.0},
    {"key_listen", "bool",
     "hear the detector signal (the filtered key) instead of the compressed audio, for setting the key "
     "filter",
     0.0, 1.0, 0.0},
};

}  // namespace plenvor::dsp::builtin
