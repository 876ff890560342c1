// The saturator's curves for the synthesizer's distortion unit: the very same function, so the
// two give identical results for every mode and input.
#pragma once

#include <cstdint>

#include "dsp/color/saturator/shape.h"

namespace plenvor::dsp::builtin {

inline float saturator_shape(uint8_t mode, float x) { return color::saturator::shape(mode, x); }

}  // namespace plenvor::dsp::builtin
