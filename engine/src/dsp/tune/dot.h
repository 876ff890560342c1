// The sum of products of two float runs, for the correlation loops of the period detector and
// the mark tracker: eight lanes with two accumulators, built for AVX2 where the machine has it.
#pragma once

#include <cstddef>

namespace plenvor::dsp::tune {

float dot(const float* a, const float* b, size_t n);

}  // namespace plenvor::dsp::tune
