#include "dsp/tune/dot.h"

#include <cstring>

#include "dsp/avx2_clones.h"

namespace plenvor::dsp::tune {
namespace {

using Eight = float __attribute__((vector_size(32)));

// Eight lanes of a and b from offset i, multiplied (a macro: a function returning the 32-byte
// vector would change its calling convention between the two builds).
#define PLENVOR_PRODUCT_OF_EIGHT(a, b, i)      \
  ({                                           \
    Eight x_, y_;                              \
    std::memcpy(&x_, (a) + (i), sizeof x_);    \
    std::memcpy(&y_, (b) + (i), sizeof y_);    \
    x_ * y_;                                   \
  })

}  // namespace

PLENVOR_AVX2_CLONES float dot(const float* a, const float* b, size_t n) {
  Eight s0{}, s1{};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 += PLENVOR_PRODUCT_OF_EIGHT(a, b, i);
    s1 += PLENVOR_PRODUCT_OF_EIGHT(a, b, i + 8);
  }
  for (; i + 8 <= n; i += 8) s0 += PLENVOR_PRODUCT_OF_EIGHT(a, b, i);
  s0 += s1;
  float sum = ((s0[0] + s0[4]) + (s0[1] + s0[5])) + ((s0[2] + s0[6]) + (s0[3] + s0[7]));
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

PLENVOR_AVX2_CLONES void lagged_dots(const float* r, const float* x, size_t n, size_t count, float* out) {
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    // Lane m holds lag k + 7 - m; even and odd terms run in separate sums.
    const float* lagged = x - k - 7;
    Eight even{}, odd{};
    size_t j = 0;
    for (; j + 2 <= n; j += 2) {
      Eight a, b;
      std::memcpy(&a, lagged + j, sizeof a);
      std::memcpy(&b, lagged + j + 1, sizeof b);
      even += r[j] * a;
      odd += r[j + 1] * b;
    }
    if (j < n) {
      Eight a;
      std::memcpy(&a, lagged + j, sizeof a);
      even += r[j] * a;
    }
    even += odd;
    for (size_t m = 0; m < 8; ++m) out[k + 7 - m] = even[m];
  }
  for (; k < count; ++k) out[k] = dot(r, x - k, n);
}

}  // namespace plenvor::dsp::tune
