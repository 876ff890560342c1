// The last step of the colour compressors: the wet signal, times a gain, mixed into the dry
// signal in place.
#pragma once

#include <cstddef>

#include "dsp/level.h"

namespace plenvor::dsp::classic {

// io = io + mix (gain wet - io) per channel (no gain: unity); `peaks`, unless null, receives each
// output frame's peak.
inline void mix_wet(const float* wet_l, const float* wet_r, const float* gain, const float* mix, float* io_l,
                    float* io_r, float* peaks, size_t frames) {
  for (size_t k = 0; k < frames; ++k) {
    const float g = gain ? gain[k] : 1.0f;
    io_l[k] = io_l[k] + mix[k] * (g * wet_l[k] - io_l[k]);
    io_r[k] = io_r[k] + mix[k] * (g * wet_r[k] - io_r[k]);
  }
  if (peaks)
    for (size_t k = 0; k < frames; ++k) peaks[k] = peak_of(io_l[k], io_r[k]);
}

}  // namespace plenvor::dsp::classic
