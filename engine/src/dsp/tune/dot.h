// The sum of products of two float runs, for the correlation loops of the period detector and
// the mark tracker: eight lanes with two accumulators (or eight lags side by side), built for AVX2
// where the machine has it.
#pragma once

#include <cstddef>

namespace plenvor::dsp::tune {

float dot(const float* a, const float* b, size_t n);

// out[k] = the sum of r[j] x[j - k] over j < n, for the `count` lags k = 0 ... count - 1: a run of
// correlations at successive lags, eight lags side by side. Reads x[1 - count] ... x[n - 1].
void lagged_dots(const float* r, const float* x, size_t n, size_t count, float* out);

}  // namespace plenvor::dsp::tune
