/*
 * Unpacks the tap's numeric meters into flags, 16 notes or keys per meter and 12 slots per meter.
 */
#include "dsp/lindell/tap_view.h"

#include <cmath>
#include <cstdint>

namespace plenvor::lindell::proc {

TapView read_tap(const dsp::FxTap& tap) {
  TapView v;
  for (size_t k = 0; k < 8; ++k) {
    const auto bits = uint32_t(tap.meter(METER_SOUNDING + k));
    const auto held = uint32_t(tap.meter(METER_HELD + k));
    for (size_t j = 0; j < 16; ++j) {
      // Note 37 is bit 5 of the third meter: 16 * 2 + 5.
      v.sounding[16 * k + j] = (bits >> j) & 1;
      v.keys[16 * k + j] = (held >> j) & 1;
    }
  }
  const auto a = uint32_t(tap.meter(METER_SLOTS_LOW)), b = uint32_t(tap.meter(METER_SLOTS_HIGH));
  for (size_t s = 0; s < 12; ++s) {
    v.slots[s] = (a >> s) & 1;
    v.slots[12 + s] = (b >> s) & 1;
  }
  const float last = tap.meter(METER_LAST_SLOT);
  // NaN, infinity and values below 1 become 0 before the cast, which could not represent them all;
  // 3.7 gives 3.
  v.last_slot = std::isfinite(last) && last >= 1 ? size_t(std::floor(last)) : 0;
  return v;
}

}  // namespace plenvor::lindell::proc
