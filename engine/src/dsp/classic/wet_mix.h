// The last step of the colour compressors: the wet signal, times a gain, mixed into the dry
// signal in place.
#pragma once

#include <algorithm>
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

// A run's dry input for passes that read whole vectors of four: in place when the run (m frames)
// fills them (lanes = m), else copied into the wet arrays, whose places after the run the caller
// has zeroed, and read from there. Sets dry_l and dry_r to where it is to be read.
inline void dry_input(const float* io_l, const float* io_r, float* wet_l, float* wet_r, size_t m, size_t lanes,
                      const float*& dry_l, const float*& dry_r) {
  dry_l = io_l, dry_r = io_r;
  if (m == lanes) return;
  std::copy_n(io_l, m, wet_l);
  std::copy_n(io_r, m, wet_r);
  dry_l = wet_l, dry_r = wet_r;
}

}  // namespace plenvor::dsp::classic
