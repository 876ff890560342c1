// Parameter list of the de-esser, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::builtin {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view DEESSER_HELP =
    "Split-band de-esser: compresses only the band above `freq` when sibilance crosses the threshold.";
inline constexpr std::string_view DEESSER_FEATURES[] = {"de-esser", "mixing", "stereo"};

inline constexpr ParamSpec DEESSER_PARAMS[] = {
    {"freq", "Hz", "split frequency", 2000.0, 12000.0, 6000.0},
    {"threshold_db", "dB", "sibilance threshold", -60.0, 0.0, -30.0},
    {"amount_db", "dB", "maximum reduction", 0.0, 24.0, 8.0},
};

// Positions in the list, by name.
inline constexpr size_t DEESSER_FREQ = param_index(DEESSER_PARAMS, "freq");
inline constexpr size_t DEESSER_THRESHOLD = param_index(DEESSER_PARAMS, "threshold_db");
inline constexpr size_t DEESSER_AMOUNT = param_index(DEESSER_PARAMS, "amount_db");

}  // namespace plenvor::dsp::builtin
