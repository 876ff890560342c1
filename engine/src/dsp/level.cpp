#include "dsp/level.h"

#include <xmmintrin.h>

// glibc's vector math library: four-lane log2f and exp10f for the SSE2 calling convention.
extern "C" __m128 _ZGVbN4v_log2f(__m128);
extern "C" __m128 _ZGVbN4v_exp10f(__m128);

namespace plenvor::dsp {

Lanes linear_to_db(Lanes x) {
  const Lanes floor = {1e-9f, 1e-9f, 1e-9f, 1e-9f};
  const Lanes clamped = x > floor ? x : floor;  // NaN lanes read as the floor
  return 6.0205999f * reinterpret_cast<Lanes>(_ZGVbN4v_log2f(reinterpret_cast<__m128>(clamped)));
}

Lanes db_to_linear(Lanes db) {
  return reinterpret_cast<Lanes>(_ZGVbN4v_exp10f(reinterpret_cast<__m128>(db / 20.0f)));
}

}  // namespace plenvor::dsp
