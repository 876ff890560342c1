// A rig built around a capture: the "linear" voicing, the instrument's default cabinet after the
// capture unless it has its own, and an output level calibrated so that the built-in performance
// played at -24 dB active level comes out at -20 dB (within +-36 dB of correction).
#pragma once

#include <optional>

#include "tovrin/instrument.h"
#include "tovrin/nam/capture.h"
#include "tovrin/rig_record.h"

namespace plenvor::tovrin {

inline constexpr double CALIBRATED_DB = -20.0;
inline constexpr double MAX_CORRECTION_DB = 36.0;

// `cab` unset: a cabinet exactly when the capture has none of its own. Renders the whole
// performance through the capture's network on the calling thread; never on the audio thread.
Rig rig_from_nam(nam::Capture capture, Instrument instrument, std::optional<bool> cab);

// The level correction for a measured active level b: -20 - b within +-36 dB, 0 when b is not finite.
double calibrated_level(double measured_db);

}  // namespace plenvor::tovrin
