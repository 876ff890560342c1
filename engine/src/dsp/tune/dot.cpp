/*
 * Correlates float runs eight lanes at a time and finishes the remainder in narrower steps. The
 * lagged form fills blocks of sixteen lags, then eight, and hands the last few to the plain sum.
 * The wide loops split their terms between two running sums, so successive additions need not wait
 * on each other.
 */
#include "dsp/tune/dot.h"

#include "dsp/avx2_clones.h"
#include "dsp/wide.h"

namespace plenvor::dsp::tune {
namespace {

#define PLENVOR_PRODUCT_OF_EIGHT(a, b, i) (load_wide((a) + (i)) * load_wide((b) + (i)))

}  // namespace

PLENVOR_AVX2_CLONES float dot(const float* a, const float* b, size_t n) {
  Wide s0{}, s1{};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 += PLENVOR_PRODUCT_OF_EIGHT(a, b, i);
    s1 += PLENVOR_PRODUCT_OF_EIGHT(a, b, i + 8);
  }
  // With n = 27, the loop above takes 16 products, this one 8 and the scalar one 3.
  for (; i + 8 <= n; i += 8) s0 += PLENVOR_PRODUCT_OF_EIGHT(a, b, i);
  s0 += s1;
  float sum = ((s0[0] + s0[4]) + (s0[1] + s0[5])) + ((s0[2] + s0[6]) + (s0[3] + s0[7]));
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

PLENVOR_AVX2_CLONES void lagged_dots(const float* r, const float* x, size_t n, size_t count, float* out) {
  size_t k = 0;
  // Sixteen lags at a time: lane m of `near` holds lag k + 7 - m, of `far` lag k + 15 - m; even
  // and odd terms run in separate sums.
  for (; k + 16 <= count; k += 16) {
    // Lag grows as the address falls, so each load holds its lags in reverse: at k = 0, lane 7 of
    // a reads x[j], lag 0, and lane 0 reads x[j - 7], lag 7.
    const float *a = x - k - 7, *b = x - k - 15;
    Wide near_even{}, near_odd{}, far_even{}, far_odd{};
    size_t j = 0;
    for (; j + 2 <= n; j += 2) {
      const float r0 = r[j], r1 = r[j + 1];
      near_even += r0 * load_wide(a + j);
      far_even += r0 * load_wide(b + j);
      near_odd += r1 * load_wide(a + j + 1);
      far_odd += r1 * load_wide(b + j + 1);
    }
    // An odd n leaves one sample, which joins the even sums.
    if (j < n) {
      near_even += r[j] * load_wide(a + j);
      far_even += r[j] * load_wide(b + j);
    }
    near_even += near_odd;
    far_even += far_odd;
    for (size_t m = 0; m < 8; ++m) out[k + 7 - m] = near_even[m], out[k + 15 - m] = far_even[m];
  }
  for (; k + 8 <= count; k += 8) {
    const float* a = x - k - 7;
    Wide even{}, odd{};
    size_t j = 0;
    for (; j + 2 <= n; j += 2) {
      even += r[j] * load_wide(a + j);
      odd += r[j + 1] * load_wide(a + j + 1);
    }
    if (j < n) even += r[j] * load_wide(a + j);
    even += odd;
    for (size_t m = 0; m < 8; ++m) out[k + 7 - m] = even[m];
  }
  for (; k < count; ++k) out[k] = dot(r, x - k, n);
}

}  // namespace plenvor::dsp::tune
