// The WaveNet arrays of the common channel counts (1, 2, 4, 8 and 16, gated or not), run for one
// sample with the residual, the conv sums and the head sum held in registers from layer to layer.
// They add the terms of the general loops of WaveNet::tick, but the products that wait on the layer
// input (the newest tap and the 1x1) in four partial sums, so the results differ from the general
// loops by rounding alone. The baseline and AVX2 copies compute the same sums.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tovrin/nam/net.h"

namespace plenvor::tovrin::nam {

// One sample of array `a` at counter value n: the array reads `m` values of `in` and the head
// values `head_in` (null for the first array), writes its head output to `head_out` and its
// residual output to `out` (which may be `in`). False, with nothing done, where the array's channel
// count has no fixed-size path.
bool fixed_array_tick(Array& a, uint64_t n, float x, const float* in, size_t m, const float* head_in,
                      float* head_out, float* out);

}  // namespace plenvor::tovrin::nam
