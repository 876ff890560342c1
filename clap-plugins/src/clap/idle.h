// Skipping an effect that has nothing to say: once its input has been silent, and its output below
// -120 dBFS, for as long as its latency and reach, the plug-in outputs exact silence without running
// it, until sound, a note or a change comes in; the block that brings it runs the processor at once.
#pragma once

#include <cstdint>

namespace plenvor::clap {

// -120 dBFS.
inline constexpr float IDLE_PEAK = 1e-6f;

// The largest magnitude of the n samples.
float peak_of(const float* x, uint32_t n);

struct Idle {
  uint64_t quiet = 0;  // frames in a row with silence in and the output below IDLE_PEAK
  bool asleep = false;

  void wake() {
    quiet = 0;
    asleep = false;
  }
  // After a run of n frames with silence in: counts them while the output stays quiet, and falls
  // asleep once `reach` frames in a row were.
  void quiet_run(const float* left, const float* right, uint32_t n, uint64_t reach) {
    const bool quiet_out = peak_of(left, n) < IDLE_PEAK && peak_of(right, n) < IDLE_PEAK;
    quiet = quiet_out ? quiet + n : 0;
    asleep = quiet_out && quiet >= reach;
  }
};

}  // namespace plenvor::clap
