// The cabinet FIR of a channel, without latency and at a fraction of the direct form's cost: the
// first `block` taps run direct on every sample (fir_run), the rest in partitions of `block` taps
// by overlap-save. Each finished block of input is transformed once and kept; the outputs of the
// next block take the sum of every partition's spectrum times the block it reaches back to. Those
// outputs need no input newer than the finished block, so nothing is delayed: the output is the
// direct form's within rounding. A short FIR runs direct alone.
//
// The transforms are complex ones of `block` points: a frame of two blocks (a, b) is folded into
// a + i b and twisted by w^n, w = e^(i pi / (2 block)), which turns the product of spectra into
// the frame's convolution wrapped with a change of sign (modulo z^(2 block) + 1). Overlap-save
// keeps only the second half of each result, which no wrapped term reaches, and there the result
// is the imaginary part once the twist is undone. Partitions of 64 run the split transform of
// split_fft.h; other sizes the library's.
//
// A cabinet is made whole off the audio thread (its partitions' spectra and its transform planned
// there) and handed over by swapping; running, clearing and copying state allocate nothing.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "dsp/tovrin/rig/fir_run.h"
#include "dsp/tovrin/rig/split_fft.h"
#include "fft/fft.h"

namespace plenvor::tovrin::rig {

// Storage whose first value sits on a 32-byte boundary, as the FIR's aligned vector loads need.
template <class T>
struct Aligned32 {
  using value_type = T;
  Aligned32() = default;
  template <class U>
  Aligned32(const Aligned32<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{32})); }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{32}); }
  template <class U>
  bool operator==(const Aligned32<U>&) const { return true; }
};

using AlignedFloats = std::vector<float, Aligned32<float>>;

// A direct-form FIR. The history holds each sample twice (at pos and pos + n) so the n newest
// samples always lie side by side from pos.
struct Fir {
  std::vector<float> taps{1.0f};  // newest sample's coefficient first
  AlignedFloats hist = AlignedFloats(2, 0.0f);
  size_t n = 1;
  size_t pos = 0;
  // The taps once per output of a group (shift_taps), when n >= GROUP; empty otherwise.
  AlignedFloats shifted;

  FirRun view() { return {taps.data(), hist.data(), n, &pos, shifted.empty() ? nullptr : shifted.data()}; }

  // [main-thread] Room for n taps and their history, so a later load allocates nothing.
  void reserve(size_t taps_count);
  // Loads taps within the reserved room (at least one tap) and clears the history.
  void load(std::span<const float> new_taps);
  void clear();
};

// Taps per partition for an FIR of n taps; 0 where the direct form alone is cheaper.
size_t partition_block(size_t n);

class Cabinet {
 public:
  // One tap of 1.0.
  Cabinet() = default;
  // [main-thread] The FIR of `taps` (newest sample's coefficient first; none plays as one tap of
  // 1.0) partitioned in blocks of `block` taps (a multiple of 32; 0, or any other value, for the
  // direct form alone).
  // Allocates and plans a transform.
  static Cabinet make(std::span<const float> taps, size_t block);
  static Cabinet make(std::span<const float> taps) { return make(taps, partition_block(taps.size())); }

  size_t n = 1;  // taps

  // out[i] = the FIR's output after in[i]; every input enters the history. A null `out` only
  // keeps the history.
  void run(const float* in, float* out, size_t count);
  void clear();
  // Continues where `from` is, when both have the same taps count and partitioning; false, and
  // nothing copied, otherwise.
  bool copy_state(const Cabinet& from);

 private:
  void finish_block();
  void sum_tail();
  // The forward transform of the block's split arrays, in place; swapped, the inverse.
  void transform(float* re, float* im);

  Fir head_;
  size_t block_ = 0;  // 0: the head is the whole FIR
  size_t parts_ = 0;
  // Partition p's spectrum, real parts then imaginary ones, at 2 block p; scaled by the inverse
  // transform's 1 / block.
  AlignedFloats part_bins_;
  // The spectra of the finished blocks, newest first from `newest_`, each written twice (at slot
  // s and s + parts) so any parts in a row lie side by side.
  AlignedFloats block_bins_;
  size_t newest_ = 0;
  AlignedFloats twist_;     // w^n: the real parts, then the imaginary ones
  AlignedFloats twiddles_;  // the split transform's (split_twiddles), for partitions of 64
  AlignedFloats sums_;      // the summed spectrum: real parts, then imaginary ones
  AlignedFloats frame_;     // the previous block, then the current one
  AlignedFloats tail_;      // the partitions' share of the current block's outputs
  size_t fill_ = 0;         // samples of the current block so far
  size_t quiet_ = 0;        // finished blocks in a row that were silent
  bool tail_due_ = false;   // tail_ is not summed for the current block yet
  std::optional<fft::ComplexTransform<float>> fft_;  // partitions of other sizes than 64
};

namespace kernels {
// The partitions' summed spectrum: for each bin k below `bins` (a multiple of 32), re[k] + i im[k] =
// sum over p < parts of X_p[k] H_p[k], X_p at x + 2 bins p and H_p at h + 2 bins p, each `bins`
// real parts then `bins` imaginary ones. Four vectors of eight bins at a time, the loop over the
// partitions inside, so the sums stay in registers.
template <class Tag>
inline void sum_spectra(const float* x, const float* h, size_t parts, size_t bins, float* re, float* im, Tag) {
  using Wide = float __attribute__((vector_size(32)));
  constexpr size_t W = 8, V = 4;
  const size_t stride = 2 * bins;
  for (size_t k = 0; k < bins; k += W * V) {
    Wide sr[V] = {}, si[V] = {};
    const float* xp = x + k;
    const float* hp = h + k;
    for (size_t p = 0; p < parts; ++p, xp += stride, hp += stride)
      for (size_t v = 0; v < V; ++v) {
        Wide xr, xi, hr, hi;
        __builtin_memcpy(&xr, xp + W * v, sizeof(Wide));
        __builtin_memcpy(&xi, xp + bins + W * v, sizeof(Wide));
        __builtin_memcpy(&hr, hp + W * v, sizeof(Wide));
        __builtin_memcpy(&hi, hp + bins + W * v, sizeof(Wide));
        sr[v] = sr[v] + xr * hr;
        sr[v] = sr[v] - xi * hi;
        si[v] = si[v] + xr * hi;
        si[v] = si[v] + xi * hr;
      }
    for (size_t v = 0; v < V; ++v) {
      __builtin_memcpy(re + k + W * v, &sr[v], sizeof(Wide));
      __builtin_memcpy(im + k + W * v, &si[v], sizeof(Wide));
    }
  }
}

void sum_spectra_plain(const float* x, const float* h, size_t parts, size_t bins, float* re, float* im);
void sum_spectra_fused(const float* x, const float* h, size_t parts, size_t bins, float* re, float* im);
}  // namespace kernels

}  // namespace plenvor::tovrin::rig
