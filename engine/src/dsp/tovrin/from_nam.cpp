/*
 * Turns a clean starter rig into a neutral one around the capture, renders the built-in
 * performance through it and sets the output level from what is measured. The rig must be complete
 * before that render.
 */
#include "dsp/tovrin/from_nam.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/tovrin/cab/cab.h"
#include "dsp/tovrin/excite/excite.h"
#include "dsp/tovrin/rig/network.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "dsp/tovrin/voicing.h"

namespace plenvor::tovrin {

double calibrated_level(double b) {
  // The clamp below would let a NaN through.
  if (!std::isfinite(b)) return 0.0;
  // A measured -32 gives +12; silence at -200 stops at +36.
  return std::clamp(CALIBRATED_DB - b, -MAX_CORRECTION_DB, MAX_CORRECTION_DB);
}

Rig rig_from_nam(nam::Capture capture, Instrument instrument, std::optional<bool> cab) {
  const bool add_cab = cab ? *cab : !capture.has_cab();
  Rig rig = starter(instrument, "clean");
  rig.name = capture.name;
  rig.voicing = "linear";
  rig.gain_db = 0.0;
  rig.tight_hz = 15.0;
  rig.push_db = 0.0;
  rig.sag = 0.0;
  rig.low_clean = 0.0;
  rig.level_db = 0.0;
  rig.cab_db = add_cab ? cab::prior(instrument) : std::vector<float>(60, 0.0f);
  // The capture's name and has_cab() are read before this move.
  rig.nam = std::move(capture);

  constexpr float RATE = 48000.0f;
  excite::Excitation ex = excite::built_in(instrument, std::nullopt, RATE);
  excite::normalize(ex.samples, excite::TARGET_DB);
  std::array<float, rig::RENDER_KNOBS> knobs{};
  for (size_t i = 0; i < knobs.size(); ++i) knobs[i] = static_cast<float>(rig::TOVRIN_PARAMS[i].def);
  // level_db is still 0 here, so the measured level contains no earlier correction.
  const std::vector<float> out = rig::render(rig, knobs, ex.samples, RATE);
  rig.level_db = calibrated_level(excite::active_rms_db(out));
  return rig;
}

}  // namespace plenvor::tovrin
