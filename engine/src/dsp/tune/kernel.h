// The eight-tap windowed-sinc interpolator of the vocal tune's grains: 257 phases between two
// samples, each tap sinc(x) under a Blackman window four samples wide, normalised to unit sum.
#pragma once

#include <array>
#include <cstddef>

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

  std::array<float, PHASES * TAPS> taps{};
};

}  // namespace plenvor::dsp::tune
