#include "clap/idle.h"

#include <bit>

namespace plenvor::clap {

bool all_zero(const float* x, uint32_t n) {
  // Whole runs of 16 at a time with no early exit inside a run, so the compiler vectorises it.
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 16; ++k) bits |= std::bit_cast<uint32_t>(x[i + k]);
    if (bits & 0x7FFFFFFFu) return false;
  }
  uint32_t bits = 0;
  for (; i < n; ++i) bits |= std::bit_cast<uint32_t>(x[i]);
  return (bits & 0x7FFFFFFFu) == 0;
}

float peak_of(const float* x, uint32_t n) {
  float peak = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float a = x[i] < 0.0f ? -x[i] : x[i];
    peak = a > peak ? a : peak;
  }
  return peak;
}

}  // namespace plenvor::clap
