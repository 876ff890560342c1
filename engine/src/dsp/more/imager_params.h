// Parameter list of the stereo imager, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::more {

inline constexpr ParamSpec IMAGER_PARAMS[] = {
    {"width", "", "side level multiplier", 0.0, 2.0, 1.0},
    {"mono_below", "Hz", "make everything below this mono; 0 = off", 0.0, 400.0, 0.0},
    {"output_db", "dB", "output trim", -12.0, 12.0, 0.0},
};

inline constexpr size_t IMAGER_WIDTH = param_index(IMAGER_PARAMS, "width");
inline constexpr size_t IMAGER_MONO_BELOW = param_index(IMAGER_PARAMS, "mono_below");
inline constexpr size_t IMAGER_OUTPUT = param_index(IMAGER_PARAMS, "output_db");

}  // namespace plenvor::dsp::more
