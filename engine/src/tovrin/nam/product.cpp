#include "tovrin/nam/product.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "tovrin/nam/clones.h"

namespace plenvor::tovrin::nam {

namespace {

// R output rows of a matrix whose columns lie `stride` floats apart, held in registers across the
// columns: `V` rows to a vector (V floats wide; a 32-byte vector is two SSE registers on the
// baseline, one AVX register on AVX2). Each row adds its columns' products in column order.
using Four = float __attribute__((vector_size(16)));
using Eight = float __attribute__((vector_size(32)));

template <size_t R, size_t V>
inline void vector_rows(float* __restrict y, const float* __restrict m, size_t stride, size_t cols,
                        const float* __restrict v) {
  using Vec = std::conditional_t<V == 8, Eight, Four>;
  constexpr size_t N = R / V;
  Vec acc[N];
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) std::memcpy(&acc[i], y + V * i, sizeof(Vec));
  for (size_t c = 0; c < cols; ++c) {
    const float x = v[c];
    const float* col = m + stride * c;
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) {
      Vec w;
      std::memcpy(&w, col + V * i, sizeof w);
      acc[i] += w * x;
    }
  }
#pragma GCC unroll 8
  for (size_t i = 0; i < N; ++i) std::memcpy(y + V * i, &acc[i], sizeof(Vec));
}

template <size_t R>
inline void rows_in_registers(float* __restrict y, const float* __restrict m, size_t stride, size_t cols,
                              const float* __restrict v) {
  if constexpr (R % 8 == 0) {
    vector_rows<R, 8>(y, m, stride, cols, v);
  } else if constexpr (R % 4 == 0) {
    vector_rows<R, 4>(y, m, stride, cols, v);
  } else {
    float acc[R];
    for (size_t r = 0; r < R; ++r) acc[r] = y[r];
    for (size_t c = 0; c < cols; ++c) {
      const float x = v[c];
      const float* col = m + stride * c;
#pragma GCC unroll 8
      for (size_t r = 0; r < R; ++r) acc[r] += col[r] * x;
    }
    for (size_t r = 0; r < R; ++r) y[r] = acc[r];
  }
}

using Product = void (*)(float*, const float*, size_t, const float*);

template <size_t R>
NAM_AVX2_CLONES void fixed_rows(float* y, const float* m, size_t cols, const float* v) {
  rows_in_registers<R>(y, m, R, cols, v);
}

constexpr size_t MAX_FAST_ROWS = 64;

// The fast path of each listed row count, null where the general path serves.
template <size_t... R>
constexpr std::array<Product, MAX_FAST_ROWS + 1> fast_paths(std::index_sequence<R...>) {
  std::array<Product, MAX_FAST_ROWS + 1> t{};
  ((t[R] = fixed_rows<R>), ...);
  return t;
}

constexpr std::array<Product, MAX_FAST_ROWS + 1> FAST_PATHS =
    fast_paths(std::index_sequence<1, 4, 6, 8, 12, 16, 20, 24, 32, 40, 48, 64>{});

}  // namespace

// Bands of 32 rows, then 8, then the rest together: each row still sums its columns in order.
NAM_AVX2_CLONES void accumulate_general(float* y, const float* m, size_t rows, size_t cols, const float* v) {
  size_t r = 0;
  for (; r + 32 <= rows; r += 32) rows_in_registers<32>(y + r, m + r, rows, cols, v);
  for (; r + 8 <= rows; r += 8) rows_in_registers<8>(y + r, m + r, rows, cols, v);
  if (r == rows) return;
  // The last rows (fewer than 8) together, column by column.
  const size_t left = rows - r;
  for (size_t c = 0; c < cols; ++c) {
    const float x = v[c];
    const float* col = m + rows * c + r;
    for (size_t i = 0; i < left; ++i) y[r + i] += col[i] * x;
  }
}

void accumulate(float* y, const float* m, size_t rows, size_t cols, const float* v) {
  if (rows <= MAX_FAST_ROWS && FAST_PATHS[rows]) return FAST_PATHS[rows](y, m, cols, v);
  accumulate_general(y, m, rows, cols, v);
}

}  // namespace plenvor::tovrin::nam
