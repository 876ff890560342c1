// The cabinet's spectral sums and split transform with AVX2 and FMA (this file alone is built with those instructions).
#include "dsp/tovrin/rig/cabinet.h"

namespace plenvor::tovrin::rig::kernels {

void sum_spectra_fused(const float* x, const float* h, size_t parts, size_t bins, float* re, float* im) {
  // A tag of this file, so the loop is instantiated apart from the other body's.
  sum_spectra(x, h, parts, bins, re, im, [] {});
}

void split_transform64_fused(float* re, float* im, const float* twiddles) {
  split_transform64(re, im, twiddles, [] {});
}

}  // namespace plenvor::tovrin::rig::kernels
