// Control positions 0..1 of parameter values and back: logarithmic for the units "Q", "Hz", "ms"
// and ":1" over a positive range, linear otherwise.
#pragma once

#include "dsp/registry.h"

namespace plenvor::panels::param {

double norm_of(const dsp::ParamSpec& spec, double value);
double denorm_of(const dsp::ParamSpec& spec, double position);

}  // namespace plenvor::panels::param
