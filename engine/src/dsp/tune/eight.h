// Eight floats side by side, for the bodies built twice (baseline and AVX2) with
// PLENVOR_AVX2_CLONES. Loads are a macro: a function returning the 32-byte vector would change its
// calling convention between the two builds.
#pragma once

#include <cstring>

namespace plenvor::dsp::tune {

using Eight = float __attribute__((vector_size(32)));

}  // namespace plenvor::dsp::tune

// Eight floats from p, unaligned.
#define PLENVOR_EIGHT_AT(p)           \
  ({                                  \
    ::plenvor::dsp::tune::Eight v_;   \
    std::memcpy(&v_, (p), sizeof v_); \
    v_;                               \
  })
