// What the chord processor shows in its tap, read back: the notes it sounds, the trigger keys held
// down, the slots sounding and the slot that sounded last. Editors read it without locking.
#pragma once

#include <array>
#include <cstddef>

#include "dsp/tap.h"

namespace plenvor::lindell::proc {

// Meter slots of the chord processor's tap.
inline constexpr size_t METER_SOUNDING = 0;  // 8 slots of 16 note flags
inline constexpr size_t METER_SLOTS_LOW = 8;
inline constexpr size_t METER_SLOTS_HIGH = 9;
inline constexpr size_t METER_LAST_SLOT = 10;  // 1-based, 0 before any
inline constexpr size_t METER_HELD = 13;       // 8 slots of 16 key flags

struct TapView {
  std::array<bool, 128> sounding{};
  std::array<bool, 128> keys{};
  std::array<bool, 24> slots{};
  // The whole part of the 1-based number of the slot that sounded last; 0 before any.
  size_t last_slot = 0;
};
TapView read_tap(const dsp::FxTap& tap);

}  // namespace plenvor::lindell::proc
