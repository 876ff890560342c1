// Where notes and hits begin in a mono recording: peaks of the log spectral flux, each refined to
// the 32-sample block of the waveform where the energy of the signal's differences rises most.
// Offline analysis: worker threads only.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "result/result.h"

namespace plenvor::analysis {

// Sample positions of the onsets, increasing. A larger sensitivity finds more; values below 0.1
// count as 0.1. Fewer than four analysis frames (1024 + 3 * 256 samples) or silence give none. A
// sample rate outside 1 Hz to 1 MHz is refused.
Result<std::vector<size_t>> onsets(std::span<const float> x, float sample_rate, float sensitivity);

}  // namespace plenvor::analysis
