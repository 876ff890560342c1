// Parameter list of the clipper, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::classic {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view CLIPPER_HELP =
    "4x oversampled soft/hard clipper with a ceiling that is never exceeded. Shaves peaks off drums, 808s "
    "or a "
    "whole mix before the limiter so the limiter works less. `input_db` drives it, `shape` 0 hard to 1 "
    "soft, "
    "`delta` 1 plays only what is being clipped off. 48 samples of latency (1 ms at 48 kHz, compensated).";
inline constexpr std::string_view CLIPPER_FEATURES[] = {"limiter", "distortion", "stereo"};

inline constexpr ParamSpec CLIPPER_PARAMS[] = {
    {"input_db", "dB", "drive into the clipper", -12.0, 24.0, 0.0},
    {"ceiling_db", "dB", "nothing comes out above this (before the output trim)", -24.0, 0.0, -1.0},
    {"shape", "", "0 hard clip, up to 1 soft: the width of the knee below the ceiling", 0.0, 1.0, 0.3},
    {"output_db", "dB", "output trim after clipping", -24.0, 6.0, 0.0},
    {"delta", "bool", "hear only what is being clipped off (input minus output), to set the drive by ear",
     0.0, 1.0, 0.0},
};

// Positions in the list, by name.
inline constexpr size_t CLIPPER_INPUT = param_index(CLIPPER_PARAMS, "input_db");
inline constexpr size_t CLIPPER_CEILING = param_index(CLIPPER_PARAMS, "ceiling_db");
inline constexpr size_t CLIPPER_SHAPE = param_index(CLIPPER_PARAMS, "shape");
inline constexpr size_t CLIPPER_OUTPUT = param_index(CLIPPER_PARAMS, "output_db");
inline constexpr size_t CLIPPER_DELTA = param_index(CLIPPER_PARAMS, "delta");

}  // namespace plenvor::dsp::classic
