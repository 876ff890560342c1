// The cabinet FIR over a run of samples: each input is written twice into the history (at pos and
// pos + n, pos counting down from n) and the dot product of the n taps with the n newest values is
// answered. Two bodies, chosen at run time: four-lane vectors, or AVX2 with FMA where available.
//
// Both run groups of GROUP samples at once from a table of the taps shifted once per output of
// the group (`shift_taps`): with the history read in aligned vectors from the group's newest
// sample on, output j of the group takes its taps from copy j, zeros standing where its window
// starts later or has ended. Every history load then feeds GROUP products, and every load is
// whole and aligned. A sample where no group fits (the write position about to wrap, a history
// not on the vector grid yet) runs alone over the taps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace plenvor::tovrin::rig {

constexpr size_t GROUP = 8;

// Values of the shifted-taps table for n taps: GROUP copies of `shifted_rows(n)` rows of GROUP.
constexpr size_t shifted_rows(size_t n) { return (n + 2 * GROUP - 2) / GROUP; }
constexpr size_t shifted_size(size_t n) { return shifted_rows(n) * GROUP * GROUP; }

// Writes the table for `taps` (newest sample's coefficient first) into `table`, which holds
// shifted_size(taps.size()) values: row m, copy j, lane l is taps[GROUP m + l - (GROUP - 1) + j],
// or 0 outside the taps.
void shift_taps(std::span<const float> taps, float* table);

struct FirRun {
  const float* taps;
  float* hist;  // 2n values
  size_t n;
  size_t* pos;
  const float* shifted = nullptr;  // the table of `taps` (shift_taps), 32-byte aligned; or none
};

// out[i] = the FIR's output after in[i]; the history takes every input. A null `out` only
// writes the history.
void fir_run(const FirRun& fir, const float* in, float* out, size_t count);

namespace kernels {
// The loop both bodies share: `one(taps, window, n)` answers one output, `group(fir, P, out)` the
// GROUP outputs of a group whose newest sample sits at P (P aligned, the lower copies written).
template <class One, class Group>
inline void fir_loop(const FirRun& fir, const float* in, float* out, size_t count, One one, Group group) {
  size_t pos = *fir.pos;
  const size_t rows = shifted_rows(fir.n);
  const bool grouped = out && fir.shifted && fir.n >= GROUP;
  for (size_t i = 0; i < count;) {
    // At the wrap the upper copies hold the n newest samples too: reading them from pos = n
    // keeps the group on the vector grid where the lower ones would start a run alone.
    if (grouped && pos == 0) pos = fir.n;
    if (grouped && count - i >= GROUP && pos >= GROUP) {
      const size_t p = pos - GROUP;
      if ((reinterpret_cast<uintptr_t>(fir.hist + p) & 31) == 0 && p + rows * GROUP <= 2 * fir.n) {
        // The lower copies first; the upper ones after the sums, since the windows of the
        // group's older samples still read the values those replace. Written as one vector, so
        // the group's load of it is forwarded from the store instead of waiting for it.
        static_assert(GROUP == 8);
        using Eight = float __attribute__((vector_size(GROUP * sizeof(float))));
        Eight v;
        __builtin_memcpy(&v, in + i, sizeof v);
        v = __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);  // newest sample first
        __builtin_memcpy(fir.hist + p, &v, sizeof v);
        group(fir, p, out + i);
        __builtin_memcpy(fir.hist + p + fir.n, &v, sizeof v);
        pos = p;
        i += GROUP;
        continue;
      }
    }
    pos = pos == 0 ? fir.n - 1 : pos - 1;
    fir.hist[pos] = fir.hist[pos + fir.n] = in[i];
    if (out) out[i] = one(fir.taps, fir.hist + pos, fir.n);
    ++i;
  }
  *fir.pos = pos;
}

void fir_run_plain(const FirRun& fir, const float* in, float* out, size_t count);
void fir_run_fused(const FirRun& fir, const float* in, float* out, size_t count);
}  // namespace kernels

}  // namespace plenvor::tovrin::rig
