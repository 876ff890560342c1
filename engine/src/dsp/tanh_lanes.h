// The hyperbolic tangent of four values at once, through glibc's vector math library (libmvec);
// within a couple of units in the last place of std::tanh.
#pragma once

#include "dsp/lanes.h"

namespace plenvor::dsp {

Lanes tanh_lanes(Lanes x);

}  // namespace plenvor::dsp
