/*
 * Smooths a run of targets with separate rise and fall coefficients, through the fused kernel
 * where it is available or else the plain loop here, and returns the last value so that the next
 * run can continue from it.
 */
#include "dsp/envelope.h"

#include "dsp/crossover.h"  // kernels::fused_available

namespace plenvor::dsp {

namespace kernels {
float follow_run_plain(float value, const float* targets, float* out, size_t n, float rise, float fall) {
  for (size_t k = 0; k < n; ++k) out[k] = value = follow(value, targets[k], rise, fall);
  return value;
}
}  // namespace kernels

float follow_run(float value, const float* targets, float* out, size_t n, float rise, float fall) {
  return kernels::fused_available ? kernels::follow_run_fused(value, targets, out, n, rise, fall)
                                  : kernels::follow_run_plain(value, targets, out, n, rise, fall);
}

}  // namespace plenvor::dsp
