// What the slicer publishes in its tap's meter slots, for the processor and the panel alike.
#pragma once

#include <cstddef>

namespace plenvor::dsp::chop {

inline constexpr size_t SLOT_HAS_SOURCE = 0, SLOT_SELECTED = 1, SLOT_VOICES = 2, SLOT_PEAK = 3, SLOT_TRIGGERED = 4,
                        SLOT_PLAYHEAD = 5, SLOT_COUNT = 6, SLOT_ACTIVITY = 8;
// Hit levels of cuts 0 to 39 from SLOT_ACTIVITY on, raised by the audio thread and taken (read
// and set to 0) by the panel.
inline constexpr size_t ACTIVITY_SLOTS = 40;

}  // namespace plenvor::dsp::chop
