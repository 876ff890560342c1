// The cabinet FIR over a run of samples: each input is written twice into the history (at pos and
// pos + n, pos counting down) and the dot product of the n taps with the n newest values is
// answered. Two bodies, chosen at run time: four-lane vectors, or AVX2 with FMA where available.
#pragma once

#include <cstddef>

namespace plenvor::tovrin::rig {

struct FirRun {
  const float* taps;
  float* hist;  // 2n values
  size_t n;
  size_t* pos;
};

// out[i] = the FIR's output after in[i]; the history takes every input. A null `out` only
// writes the history.
void fir_run(const FirRun& fir, const float* in, float* out, size_t count);

namespace kernels {
// The loop both bodies share, around their own dot product.
template <class Dot>
inline void fir_loop(const FirRun& fir, const float* in, float* out, size_t count, Dot dot) {
  size_t pos = *fir.pos;
  for (size_t i = 0; i < count; ++i) {
    pos = pos == 0 ? fir.n - 1 : pos - 1;
    fir.hist[pos] = fir.hist[pos + fir.n] = in[i];
    if (out) out[i] = dot(fir.taps, fir.hist + pos, fir.n);
  }
  *fir.pos = pos;
}

void fir_run_plain(const FirRun& fir, const float* in, float* out, size_t count);
void fir_run_fused(const FirRun& fir, const float* in, float* out, size_t count);
}  // namespace kernels

}  // namespace plenvor::tovrin::rig
