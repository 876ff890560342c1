// Sine, exponential and tanh over runs of samples, four at a time through glibc's vector math
// library, so that hot loops make no library call per sample. Results agree with the scalar
// functions to within a few units in the last place.
#pragma once

#include <span>

namespace plenvor::dsp {

// x = sin(2 pi x) for each value, x given in cycles (turns).
void sin_turns(std::span<float> x);
// x = exp(x) for each value.
void exp_run(std::span<float> x);
// x = tanh(x) for each value.
void tanh_run(std::span<float> x);

}  // namespace plenvor::dsp
