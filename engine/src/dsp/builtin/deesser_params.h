// Parameter list of the de-esser, in engine-index order.
#pragma once

#include "dsp/registry.h"

namespace plenvor::dsp::builtin {

inline constexpr ParamSpec DEESSER_PARAMS[] = {
    {"freq", "Hz", "split frequency", 2000.0, 12000.0, 6000.0},
    {"threshold_db", "dB", "sibilance threshold", -60.0, 0.0, -30.0},
    {"amount_db", "dB", "maximum reduction", 0.0, 24.0, 8.0},
};

}  // namespace plenvor::dsp::builtin
