// The eight-tap windowed-sinc interpolator of the vocal tune's grains: 257 phases between two
// samples, each tap sinc(x) under a Blackman window four samples wide, normalised to unit sum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/lanes.h"

namespace plenvor::dsp::tune {

struct SincKernel {
  static constexpr size_t TAPS = 8;      // samples i - 3 ... i + 4
  static constexpr size_t PHASES = 257;  // read position i + q / 256, q = 0 ... 256

  SincKernel();

  const float* phase(size_t q) const { return taps.data() + q * TAPS; }
  // The value between samples: around[0 ... 7] hold x[i - 3] ... x[i + 4] for the read position's
  // integer part i.
  float read(const float* around, size_t q) const {
    const float* h = phase(q);
    const Lanes y = load_lanes(h) * load_lanes(around) + load_lanes(h + 4) * load_lanes(around + 4);
    return (y[0] + y[1]) + (y[2] + y[3]);
  }

  // A run of reads one sample apart at one phase: out[j] = read(x + j - 3, q) for j < n, eight at
  // a time where the machine has AVX2. Reads x[-3] ... x[n + 3].
  void read_run(const float* x, size_t q, size_t n, float* out) const;

  // Four reads of two channels at once: out_a[j] = read(a + first[j], phase[j]), and the same of b,
  // summed in the same order.
  void read_four(const float* a, const float* b, const uint64_t* first, const uint32_t* phase, float* out_a,
                 float* out_b) const {
    Lanes ya[4], yb[4];
    for (size_t j = 0; j < 4; ++j) {
      const float* h = this->phase(phase[j]);
      const Lanes h_lo = load_lanes(h), h_hi = load_lanes(h + 4);
      ya[j] = h_lo * load_lanes(a + first[j]) + h_hi * load_lanes(a + first[j] + 4);
      yb[j] = h_lo * load_lanes(b + first[j]) + h_hi * load_lanes(b + first[j] + 4);
    }
    store_lanes(out_a, sum_across(ya));
    store_lanes(out_b, sum_across(yb));
  }

  // Lane j: (y[j][0] + y[j][1]) + (y[j][2] + y[j][3]), the four vectors transposed and added.
  static Lanes sum_across(const Lanes* y) {
    const Lanes t0 = __builtin_shufflevector(y[0], y[1], 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(y[0], y[1], 2, 6, 3, 7);
    const Lanes t2 = __builtin_shufflevector(y[2], y[3], 0, 4, 1, 5);
    const Lanes t3 = __builtin_shufflevector(y[2], y[3], 2, 6, 3, 7);
    const Lanes c0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    const Lanes c1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    const Lanes c2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    const Lanes c3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    return (c0 + c1) + (c2 + c3);
  }

  std::array<float, PHASES * TAPS> taps{};
};

}  // namespace plenvor::dsp::tune
