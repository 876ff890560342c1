/*
 * Reinterprets the four floats as an SSE vector for libmvec's tanh and back.
 */
#include "dsp/tanh_lanes.h"

#include <xmmintrin.h>

extern "C" __m128 _ZGVbN4v_tanhf(__m128);

namespace plenvor::dsp {

Lanes tanh_lanes(Lanes x) { return reinterpret_cast<Lanes>(_ZGVbN4v_tanhf(reinterpret_cast<__m128>(x))); }

}  // namespace plenvor::dsp
