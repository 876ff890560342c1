#include "dsp/eq/frames.h"

#include <cstring>

#include "dsp/avx2_clones.h"

namespace plenvor::dsp::eq {
namespace {

// Four frames a step, in vectors of at most four doubles (wider ones would be built lane by lane
// without AVX-512). They never cross a call, so the compiler's note on how its ABI would pass them
// is off here.
#pragma GCC diagnostic ignored "-Wpsabi"
using Floats = float __attribute__((vector_size(16)));
using Doubles = double __attribute__((vector_size(32)));

}  // namespace

PLENVOR_AVX2_CLONES void to_pairs(const float* left, const float* right, Pair* out, size_t frames) {
  size_t k = 0;
  for (; k + 4 <= frames; k += 4) {
    Floats l, r;
    std::memcpy(&l, left + k, sizeof l);
    std::memcpy(&r, right + k, sizeof r);
    const Doubles dl = __builtin_convertvector(l, Doubles), dr = __builtin_convertvector(r, Doubles);
    const Doubles first = __builtin_shufflevector(dl, dr, 0, 4, 1, 5);
    const Doubles second = __builtin_shufflevector(dl, dr, 2, 6, 3, 7);
    std::memcpy(out + k, &first, sizeof first);
    std::memcpy(out + k + 2, &second, sizeof second);
  }
  for (; k < frames; ++k) out[k] = Pair{left[k], right[k]};
}

PLENVOR_AVX2_CLONES void from_pairs(const Pair* pairs, double gain, float* left, float* right,
                                    size_t frames) {
  const Doubles g = {gain, gain, gain, gain};
  size_t k = 0;
  for (; k + 4 <= frames; k += 4) {
    Doubles first, second;
    std::memcpy(&first, pairs + k, sizeof first);
    std::memcpy(&second, pairs + k + 2, sizeof second);
    first = g * first, second = g * second;
    const Doubles l = __builtin_shufflevector(first, second, 0, 2, 4, 6);
    const Doubles r = __builtin_shufflevector(first, second, 1, 3, 5, 7);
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
