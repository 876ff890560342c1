// Fundamental frequency of a monophonic recording every 256 samples (the YIN method), searched
// between 65 and 1100 Hz. Offline analysis: worker threads only.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "result/result.h"

namespace plenvor::analysis {

struct PitchTrack {
  std::vector<float> hz;  // one value a frame, 0 where unvoiced; frame k starts at sample hop * k
  size_t hop = 256;
};

// Frames of min(max(length, 2), 2048) samples while they fit in the recording, each voiced frame
// median-smoothed with its two neighbours. A sample rate outside 1 Hz to 1 MHz is refused.
Result<PitchTrack> pitch_track(std::span<const float> x, float sample_rate);

}  // namespace plenvor::analysis
