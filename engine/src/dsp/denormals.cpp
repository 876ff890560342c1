#include "dsp/denormals.h"

#include "dsp/crossover.h"  // kernels::fused_available

namespace plenvor::dsp {

void copy_reading_subnormals_as_zero(const float* src, float* dst, size_t n) {
  Lanes one = splat(1.0f);
  asm("" : "+x"(one));  // hidden from the optimiser, which would drop a product by 1
  if (kernels::fused_available) return kernels::scaled_copy_fused(src, dst, n, one[0]);
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const Lanes a = load_lanes(src + k) * one, b = load_lanes(src + k + 4) * one;
    store_lanes(dst + k, a);
    store_lanes(dst + k + 4, b);
  }
  for (; k < n; ++k) dst[k] = src[k] * one[0];
}

}  // namespace plenvor::dsp
