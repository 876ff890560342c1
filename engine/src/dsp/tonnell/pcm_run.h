// Runs of interpolated reads from the compact sample store, for the sampler voices' steady
// stretches: the positions a voice passes through at a fixed increment, and both channels read at
// each of them exactly as Pcm::read reads them, eight positions at a time where the processor has
// AVX2.
#pragma once

#include <cstddef>

#include "dsp/tonnell/pcm.h"

namespace plenvor::dsp::tonnell {

// The most positions one run holds; callers keep their buffers this long.
inline constexpr size_t RUN = 64;

// [audio-thread] Writes pos, pos + step, ... into at[0..n) the way a running position moves (one
// addition per frame, so the last one matches a voice stepping frame by frame); returns the
// position after the last.
inline double advance(double pos, double step, size_t n, double* at) {
  for (size_t k = 0; k < n; ++k) {
    at[k] = pos;
    pos += step;
  }
  return pos;
}

// [audio-thread] Channel 0 at each of at[0..n) into l, channel 1 (channel 0 again for a one-channel
// store) into r, every value equal to Pcm::read's. The positions must move one way (as `advance`
// makes them); n is at most RUN. Neither allocates nor locks.
void read_at(const Pcm& pcm, const double* at, size_t n, float* l, float* r);

}  // namespace plenvor::dsp::tonnell
