#include "dsp/eq/frames.h"

#include <cstring>

#include "dsp/avx2_clones.h"

namespace plenvor::dsp::eq {
namespace {

// Eight values a step: vectors that never cross a call, so the compiler's note on how its ABI
// would pass them is off here.
#pragma GCC diagnostic ignored "-Wpsabi"
using Floats = float __attribute__((vector_size(32)));
using Doubles = double __attribute__((vector_size(64)));

}  // namespace

PLENVOR_WIDE_CLONES void to_pairs(const float* left, const float* right, Pair* out, size_t frames) {
  size_t k = 0;
  for (; k + 8 <= frames; k += 8) {
    Floats l, r;
    std::memcpy(&l, left + k, sizeof l);
    std::memcpy(&r, right + k, sizeof r);
    const Doubles dl = __builtin_convertvector(l, Doubles), dr = __builtin_convertvector(r, Doubles);
    const Doubles first = __builtin_shufflevector(dl, dr, 0, 8, 1, 9, 2, 10, 3, 11);
    const Doubles second = __builtin_shufflevector(dl, dr, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(out + k, &first, sizeof first);
    std::memcpy(out + k + 4, &second, sizeof second);
  }
  for (; k < frames; ++k) out[k] = Pair{left[k], right[k]};
}

PLENVOR_WIDE_CLONES void from_pairs(const Pair* pairs, double gain, float* left, float* right, size_t frames) {
  const Doubles g = {gain, gain, gain, gain, gain, gain, gain, gain};
  size_t k = 0;
  for (; k + 8 <= frames; k += 8) {
    Doubles first, second;
    std::memcpy(&first, pairs + k, sizeof first);
    std::memcpy(&second, pairs + k + 4, sizeof second);
    first = g * first, second = g * second;
    const Doubles l = __builtin_shufflevector(first, second, 0, 2, 4, 6, 8, 10, 12, 14);
    const Doubles r = __builtin_shufflevector(first, second, 1, 3, 5, 7, 9, 11, 13, 15);
    const Floats fl = __builtin_convertvector(l, Floats), fr = __builtin_convertvector(r, Floats);
    std::memcpy(left + k, &fl, sizeof fl);
    std::memcpy(right + k, &fr, sizeof fr);
  }
  for (; k < frames; ++k) {
    left[k] = static_cast<float>(gain * pairs[k][0]);
    right[k] = static_cast<float>(gain * pairs[k][1]);
  }
}

}  // namespace plenvor::dsp::eq
