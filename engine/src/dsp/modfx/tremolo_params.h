// Parameter list of the tremolo / auto-pan, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::modfx {

// Value names, one per value from the minimum.
inline constexpr std::string_view TREMOLO_SHAPE_NAMES[] = {"sine", "triangle", "square", "saw"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view TREMOLO_HELP =
    "Level modulation: free (rate_hz) or locked to the song (sync in beats), sine/triangle/square/saw.";
inline constexpr std::string_view TREMOLO_FEATURES[] = {"tremolo", "stereo"};

inline constexpr ParamSpec TREMOLO_PARAMS[] = {
    {"rate_hz", "Hz", "speed when sync is 0", 0.05, 20.0, 4.0},
    {"sync", "beats", "cycle locked to the song in beats (0.5 = 1/8, 0.25 = 1/16); 0 = free", 0.0, 16.0, 0.0},
    {"depth", "", "how far the level dips; 1 = all the way to silence", 0.0, 1.0, 0.6},
    {"shape", "enum", "0 sine, 1 triangle, 2 square (choppy), 3 saw (falling)", 0.0, 3.0, 0.0,
     TREMOLO_SHAPE_NAMES},
    {"phase", "deg", "right channel's offset; 0 = tremolo, 180 = auto-pan", 0.0, 180.0, 0.0},
    {"smooth_ms", "ms", "rounds the corners of the square and saw so they do not click", 0.0, 20.0, 2.0},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
};

inline constexpr size_t TREMOLO_RATE = param_index(TREMOLO_PARAMS, "rate_hz");
inline constexpr size_t TREMOLO_SYNC = param_index(TREMOLO_PARAMS, "sync");
inline constexpr size_t TREMOLO_DEPTH = param_index(TREMOLO_PARAMS, "depth");
inline constexpr size_t TREMOLO_SHAPE = param_index(TREMOLO_PARAMS, "shape");
inline constexpr size_t TREMOLO_PHASE = param_index(TREMOLO_PARAMS, "phase");
inline constexpr size_t TREMOLO_SMOOTH = param_index(TREMOLO_PARAMS, "smooth_ms");
inline constexpr size_t TREMOLO_MIX = param_index(TREMOLO_PARAMS, "mix");

}  // namespace plenvor::dsp::modfx
