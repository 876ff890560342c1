// Parameter list of the compressor, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::builtin {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view COMPRESSOR_HELP =
    "Feed-forward stereo-linked compressor with soft knee and parallel mix. Takes a sidechain key from "
    "another track or bus (fx_sidechain, or duck for the usual kick-ducks-bass move); key_hpf_hz filters "
    "what the detector hears, range_db caps the gain reduction.";
inline constexpr std::string_view COMPRESSOR_FEATURES[] = {"compressor", "mixing", "stereo"};

// The numbers in a row are minimum, maximum and default. The processor finds its values by row
// name, so renaming a row means changing its lookup below as well.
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

// Positions in the list, by name.
inline constexpr size_t COMPRESSOR_THRESHOLD = param_index(COMPRESSOR_PARAMS, "threshold_db");
// The slope above the knee is 1 - 1 / ratio: at the default 3, a level 12 dB over the threshold is
// reduced by 8 dB.
inline constexpr size_t COMPRESSOR_RATIO = param_index(COMPRESSOR_PARAMS, "ratio");
inline constexpr size_t COMPRESSOR_ATTACK = param_index(COMPRESSOR_PARAMS, "attack_ms");
inline constexpr size_t COMPRESSOR_RELEASE = param_index(COMPRESSOR_PARAMS, "release_ms");
// The knee reaches half its width to each side, so with the defaults reduction starts at -21 dB,
// not -18.
inline constexpr size_t COMPRESSOR_KNEE = param_index(COMPRESSOR_PARAMS, "knee_db");
// Make-up scales only the wet share, so it does nothing at mix 0.
inline constexpr size_t COMPRESSOR_MAKEUP = param_index(COMPRESSOR_PARAMS, "makeup_db");
inline constexpr size_t COMPRESSOR_MIX = param_index(COMPRESSOR_PARAMS, "mix");
// The cap limits the target before the envelope smooths it. With the threshold at -60 and ratio
// 20, a 0 dB level asks for 57 dB, still under the top setting.
inline constexpr size_t COMPRESSOR_RANGE = param_index(COMPRESSOR_PARAMS, "range_db");
// The filter switches in only above 20.5 Hz, which keeps the minimum of 20 as off.
inline constexpr size_t COMPRESSOR_KEY_HPF = param_index(COMPRESSOR_PARAMS, "key_hpf_hz");
// Listening bypasses gain, make-up and mix, while the envelope and the glides keep running.
inline constexpr size_t COMPRESSOR_KEY_LISTEN = param_index(COMPRESSOR_PARAMS, "key_listen");

}  // namespace plenvor::dsp::builtin
