#include "dsp/tovrin/rig/fir_run.h"

#include "dsp/crossover.h"
#include "dsp/lanes.h"

namespace plenvor::tovrin::rig {

void fir_run(const FirRun& fir, const float* in, float* out, size_t count) {
  if (dsp::kernels::fused_available)
    kernels::fir_run_fused(fir, in, out, count);
  else
    kernels::fir_run_plain(fir, in, out, count);
}

namespace kernels {
namespace {

// Four lanes and four accumulators at a time.
float dot(const float* taps, const float* hist, size_t n) {
  using dsp::Lanes;
  Lanes acc[4] = {};
  size_t k = 0;
  for (; k + 16 <= n; k += 16)
    for (size_t j = 0; j < 4; ++j)
      acc[j] += dsp::load_lanes(taps + k + 4 * j) * dsp::load_lanes(hist + k + 4 * j);
  for (; k + 4 <= n; k += 4) acc[0] += dsp::load_lanes(taps + k) * dsp::load_lanes(hist + k);
  const Lanes sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  float total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  for (; k < n; ++k) total += taps[k] * hist[k];
  return total;
}

}  // namespace

void fir_run_plain(const FirRun& fir, const float* in, float* out, size_t count) {
  // A lambda of this file, so the loop is instantiated apart from the other body's.
  fir_loop(fir, in, out, count, [](const float* t, const float* h, size_t n) { return dot(t, h, n); });
}

}  // namespace kernels
}  // namespace plenvor::tovrin::rig
