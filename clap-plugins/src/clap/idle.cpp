/*
 * Scans a block for its largest absolute sample, giving 0 when n is 0.
 */
#include "clap/idle.h"

namespace plenvor::clap {

float peak_of(const float* x, uint32_t n) {
  float peak = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float a = x[i] < 0.0f ? -x[i] : x[i];
    peak = a > peak ? a : peak;
  }
  return peak;
}

}  // namespace plenvor::clap
