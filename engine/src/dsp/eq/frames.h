// Blocks of float frames to the EQ's working pairs of doubles and back, four frames a step.
#pragma once

#include <cstddef>

#include "dsp/eq/live_band.h"

namespace plenvor::dsp::eq {

// out[k] = {left[k], right[k]} for k < frames.
void to_pairs(const float* left, const float* right, Pair* out, size_t frames);
// left[k] and right[k] = gain times pairs[k]'s lanes, rounded to float, for k < frames.
void from_pairs(const Pair* pairs, double gain, float* left, float* right, size_t frames);

}  // namespace plenvor::dsp::eq
