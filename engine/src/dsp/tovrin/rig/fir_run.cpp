/*
 * Computes FIR outputs as dot products of the taps with a history, one output at a time or a whole
 * group together. The group kernel needs the table that shift_taps fills beforehand: one copy of
 * the taps per output, each displaced by one place, so a group's outputs share the same history
 * loads. The plain body hands both kernels to fir_loop.
 */
#include "dsp/tovrin/rig/fir_run.h"

#include "dsp/crossover.h"
#include "dsp/lanes.h"

namespace plenvor::tovrin::rig {

void shift_taps(std::span<const float> taps, float* table) {
  const size_t n = taps.size(), rows = shifted_rows(n);
  for (size_t m = 0; m < rows; ++m)
    for (size_t j = 0; j < GROUP; ++j)
      for (size_t l = 0; l < GROUP; ++l) {
        const size_t k = GROUP * m + l + j;  // the tap index plus GROUP - 1
        // Output j meets tap i at history place p + GROUP - 1 - j + i: in a group of eight, tap 0
        // sits in lane 7 for output 0 and lane 0 for output 7. The lower bound comes first because
        // the unsigned subtraction would wrap.
        table[(m * GROUP + j) * GROUP + l] = k >= GROUP - 1 && k - (GROUP - 1) < n ? taps[k - (GROUP - 1)] : 0.0f;
      }
}

void fir_run(const FirRun& fir, const float* in, float* out, size_t count) {
  if (dsp::kernels::fused_available)
    kernels::fir_run_fused(fir, in, out, count);
  else
    kernels::fir_run_plain(fir, in, out, count);
}

namespace kernels {
namespace {

using dsp::Lanes;

// Four lanes and four accumulators at a time.
float dot(const float* taps, const float* hist, size_t n) {
  Lanes acc[4] = {};
  size_t k = 0;
  for (; k + 16 <= n; k += 16)
    for (size_t j = 0; j < 4; ++j)
      acc[j] += dsp::load_lanes(taps + k + 4 * j) * dsp::load_lanes(hist + k + 4 * j);
  // Of 23 taps, 16 go through the loop above, 4 through this one and 3 through the scalar one.
  for (; k + 4 <= n; k += 4) acc[0] += dsp::load_lanes(taps + k) * dsp::load_lanes(hist + k);
  const Lanes sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  float total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  for (; k < n; ++k) total += taps[k] * hist[k];
  return total;
}

// A group's outputs, each row's history read once as two four-lane halves.
void group(const FirRun& fir, size_t p, float* out) {
  Lanes lo[GROUP] = {}, hi[GROUP] = {};
  const float* h = fir.hist + p;
  const float* t = fir.shifted;
  // Rows are read whole, so the history must be readable for rows * GROUP values from p, even
  // where the table holds zeros.
  for (size_t m = 0, rows = shifted_rows(fir.n); m < rows; ++m, h += GROUP, t += GROUP * GROUP) {
    const Lanes h0 = dsp::load_lanes(h), h1 = dsp::load_lanes(h + 4);
    for (size_t j = 0; j < GROUP; ++j) {
      lo[j] += dsp::load_lanes(t + GROUP * j) * h0;
      hi[j] += dsp::load_lanes(t + GROUP * j + 4) * h1;
    }
  }
  for (size_t j = 0; j < GROUP; ++j) {
    const Lanes s = lo[j] + hi[j];
    out[j] = (s[0] + s[1]) + (s[2] + s[3]);
  }
}

}  // namespace

void fir_run_plain(const FirRun& fir, const float* in, float* out, size_t count) {
  // Lambdas of this file, so the loop is instantiated apart from the other body's.
  fir_loop(
      fir, in, out, count, [](const float* t, const float* h, size_t n) { return dot(t, h, n); },
      [](const FirRun& f, size_t p, float* o) { group(f, p, o); });
}

}  // namespace kernels
}  // namespace plenvor::tovrin::rig
