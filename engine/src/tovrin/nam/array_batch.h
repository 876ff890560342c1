// One WaveNet layer of a wide array (a sample's rows fill a vector or more) for B samples of a run
// at once: every weight vector loaded serves all B samples, and their sums run as B independent
// chains where one sample's would wait on each addition. A vector of rows at a time, each sum takes
// the terms of the one-sample layer (array_layer.h) in its order, so a sample's result is the same
// bit for bit. Always inlined, so that no vector crosses a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tovrin/nam/array_layer.h"

namespace plenvor::tovrin::nam::layer_lanes {

// The samples a wide array takes through a layer at once.
inline constexpr size_t BATCH = 4;

// acc[o][b] += Σ_c (the vector at m + L·o + stride·c)·vals[b][step·c], columns in order: each
// column's N vectors of rows loaded once for the B samples.
template <size_t COLS, size_t L, class V, size_t N, size_t B>
[[gnu::always_inline]] inline void add_columns_of(V (&acc)[N][B], const float* m, size_t stride,
                                                  const float* const (&vals)[B], size_t step) {
#pragma GCC unroll 16
  for (size_t c = 0; c < COLS; ++c) {
#pragma GCC unroll 2
    for (size_t o = 0; o < N; ++o) {
      V w;
      std::memcpy(&w, m + L * o + stride * c, sizeof w);
#pragma GCC unroll 4
      for (size_t b = 0; b < B; ++b) acc[o][b] += w * vals[b][step * c];
    }
  }
}

// acc[o][b] += the product of C columns (N vectors of rows each) and sample b's C values, taken as
// product() takes it: partial sums of every fourth column, added in a tree. A vector of rows at a
// time, so that the partial sums stay in registers.
template <size_t C, size_t L, class V, size_t N, size_t B>
[[gnu::always_inline]] inline void add_product_of(V (&acc)[N][B], const float* m, size_t stride,
                                                  const float* const (&vals)[B]) {
  static_assert(C % 4 == 0, "the wide arrays' products take four partial sums");
#pragma GCC unroll 2
  for (size_t o = 0; o < N; ++o) {
    V sum[2][B];
#pragma GCC unroll 2
    for (size_t half = 0; half < 2; ++half) {
      V part[2][1][B];
#pragma GCC unroll 2
      for (size_t j = 0; j < 2; ++j) {
        const size_t first = 2 * half + j;
        const float* from[B];
#pragma GCC unroll 4
        for (size_t b = 0; b < B; ++b) {
          from[b] = vals[b] + first;
          part[j][0][b] = lanes_of<V>(0.0f);
        }
        add_columns_of<C / 4, L>(part[j], m + L * o + stride * first, stride * 4, from, 4);
      }
#pragma GCC unroll 4
      for (size_t b = 0; b < B; ++b) sum[half][b] = part[0][0][b] + part[1][0][b];
    }
#pragma GCC unroll 4
    for (size_t b = 0; b < B; ++b) acc[o][b] += sum[0][b] + sum[1][b];
  }
}

// The conv sums of C rows from row `first` (the gate rows from C on) for B samples from counter
// value n: bias, the older taps, the input mixin, then the newest tap as one product. A tap that
// reaches a sample of the batch itself reads that sample's layer input from its row of `res`.
template <size_t C, bool G, size_t K, size_t L, class V, size_t N, size_t B>
[[gnu::always_inline]] inline void conv_rows(const View& l, size_t first, uint64_t n, const float* x,
                                             const float* res, V (&acc)[N][B]) {
  constexpr size_t W = G ? 2 * C : C;
  const size_t k = K ? K : l.k;
  const float* m = l.conv + first;
#pragma GCC unroll 2
  for (size_t o = 0; o < N; ++o)
#pragma GCC unroll 4
    for (size_t b = 0; b < B; ++b) std::memcpy(&acc[o][b], l.conv_bias + first + L * o, sizeof(V));
  for (size_t t = 0; t + 1 < k; ++t) {
    const uint64_t back = (k - 1 - t) * l.dilation;
    const float* at[B];
#pragma GCC unroll 4
    for (size_t b = 0; b < B; ++b) at[b] = b >= back ? res + C * (b - back) : l.rows + ((n + b - back) & l.mask) * C;
    add_columns_of<C, L>(acc, m + W * t * C, W, at, 1);
  }
  const float* xs[B];
  const float* ins[B];
#pragma GCC unroll 4
  for (size_t b = 0; b < B; ++b) {
    xs[b] = x + b;
    ins[b] = res + C * b;
  }
  add_columns_of<1, L>(acc, m + W * k * C, W, xs, 1);
  add_product_of<C, L>(acc, m + W * (k - 1) * C, W, ins);
}

// One layer for the B samples from counter value n: their residuals (rows of C at `res`) are
// written to the history and replaced by the next layer's inputs; the layer's outputs are added to
// their head sums (rows of C at `sums`). Vectors are stored once and read back one value at a
// time: a whole vector read back soon after its store would wait for it.
template <size_t C, bool G, class A, size_t K, size_t B>
[[gnu::always_inline]] inline void layer_batch(const View& l, A act, uint64_t n, const float* x, float* res,
                                               float* sums) {
  using V = typename Rows<C>::V;
  constexpr size_t L = Rows<C>::L, N = Rows<C>::N;
  float out[B][C];
  // A vector of rows at a time: its B sums in registers, each weight vector loaded once for them.
#pragma GCC unroll 2
  for (size_t o = 0; o < N; ++o) {
    V z[1][B];
    conv_rows<C, G, K, L>(l, L * o, n, x, res, z);
    if constexpr (G) {
      V gate[1][B];
      conv_rows<C, G, K, L>(l, C + L * o, n, x, res, gate);
#pragma GCC unroll 4
      for (size_t b = 0; b < B; ++b) z[0][b] = act(z[0][b]) * sigmoid_lanes(gate[0][b]);
    } else {
#pragma GCC unroll 4
      for (size_t b = 0; b < B; ++b) z[0][b] = act(z[0][b]);
    }
#pragma GCC unroll 4
    for (size_t b = 0; b < B; ++b) {
      V head;
      std::memcpy(&head, sums + C * b + L * o, sizeof head);
      head += z[0][b];
      std::memcpy(sums + C * b + L * o, &head, sizeof head);
      std::memcpy(out[b] + L * o, &z[0][b], sizeof z[0][b]);
    }
  }
  const float* outs[B];
#pragma GCC unroll 4
  for (size_t b = 0; b < B; ++b) outs[b] = out[b];
  V next[N][B];
#pragma GCC unroll 2
  for (size_t o = 0; o < N; ++o) {
    V bias;
    std::memcpy(&bias, l.out_1x1_bias + L * o, sizeof bias);
#pragma GCC unroll 4
    for (size_t b = 0; b < B; ++b) {
      std::memcpy(&next[o][b], res + C * b + L * o, sizeof next[o][b]);
      next[o][b] = next[o][b] + bias;
    }
  }
  add_product_of<C, L>(next, l.out_1x1, C, outs);
  // The taps above read the history as it was before this batch.
#pragma GCC unroll 4
  for (size_t b = 0; b < B; ++b) std::memcpy(l.rows + ((n + b) & l.mask) * C, res + C * b, C * sizeof(float));
#pragma GCC unroll 2
  for (size_t o = 0; o < N; ++o)
#pragma GCC unroll 4
    for (size_t b = 0; b < B; ++b) std::memcpy(res + C * b + L * o, &next[o][b], sizeof next[o][b]);
}

}  // namespace plenvor::tovrin::nam::layer_lanes
