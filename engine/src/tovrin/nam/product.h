// The accumulating matrix-vector product of the capture networks: y += M·v with M column-major
// (element (r, c) at r + rows·c). The sums are taken column by column in order, whatever the row
// count, so every path gives the same result bit for bit.
#pragma once

#include <cstddef>

namespace plenvor::tovrin::nam {

// y[r] += Σ_c m[r + rows·c]·v[c] for r < rows, c < cols. Row counts 1, 4, 6, 8, 12, 16, 20, 24,
// 32, 40, 48 and 64 keep all rows in registers across the columns; any other count takes the
// general path. Allocates nothing.
void accumulate(float* y, const float* m, size_t rows, size_t cols, const float* v);

// The general path alone, for checking the fast ones against it.
void accumulate_general(float* y, const float* m, size_t rows, size_t cols, const float* v);

}  // namespace plenvor::tovrin::nam
