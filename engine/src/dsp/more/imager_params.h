// Parameter list of the stereo imager, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::more {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view IMAGER_HELP =
    "Stereo width (mid/side) and bass mono. width 0 = mono, 1 = unchanged, 2 = double the sides. mono_below "
    "keeps the low end centred.";
inline constexpr std::string_view IMAGER_FEATURES[] = {"utility", "mixing", "stereo"};

inline constexpr ParamSpec IMAGER_PARAMS[] = {
    {"width", "", "side level multiplier", 0.0, 2.0, 1.0},
    {"mono_below", "Hz", "make everything below this mono; 0 = off", 0.0, 400.0, 0.0},
    {"output_db", "dB", "output trim", -12.0, 12.0, 0.0},
};

inline constexpr size_t IMAGER_WIDTH = param_index(IMAGER_PARAMS, "width");
inline constexpr size_t IMAGER_MONO_BELOW = param_index(IMAGER_PARAMS, "mono_below");
inline constexpr size_t IMAGER_OUTPUT = param_index(IMAGER_PARAMS, "output_db");

}  // namespace plenvor::dsp::more
