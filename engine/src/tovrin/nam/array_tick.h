// The WaveNet arrays of the common channel counts (1, 2, 4, 8 and 16, gated or not), run for one
// sample with the residual, the conv sums and the head sum held in registers from layer to layer,
// or for a run of samples layer by layer.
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

// Whether array `a` has a fixed-size path.
bool has_fixed_path(const Array& a);

// A run of `count` samples `x` through one array from counter value n. The array reads per sample
// `m` values of its row of `in` (rows `in_stride` apart) and, unless `head_in` is null, the C head
// values of its row there (the previous array's head output); it writes per sample its C residual
// outputs to its row of `res` and its head_size head outputs to its row of `head_out` (rows as long
// as the values they hold), using `sums` (C values a sample) on the way. The rows it writes must
// not overlap those it reads.
struct RunFrame {
  uint64_t n = 0;
  const float* x = nullptr;
  size_t count = 0;
  const float* in = nullptr;
  size_t in_stride = 0, m = 0;
  const float* head_in = nullptr;
  float* res = nullptr;
  float* sums = nullptr;
  float* head_out = nullptr;
};

// The run of `f` through array `a` with the samples' sums of fixed_array_tick; false, with nothing
// done, where the array's channel count has no fixed-size path.
bool fixed_array_run(Array& a, const RunFrame& f);

}  // namespace plenvor::tovrin::nam
