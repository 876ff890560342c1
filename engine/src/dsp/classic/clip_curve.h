// The clipper's static transfer curve, for pictures of what it does to a level: the same
// shape its oversampled stage applies, evaluated one value at a time.
#pragma once

namespace plenvor::dsp::classic {

// Output amplitude for an input amplitude x >= 0, a ceiling (linear) and a shape 0..1 (the knee's
// width as a fraction of the ceiling): linear up to the knee, a tanh knee, never above the ceiling.
float clip_transfer(float x, float ceiling, float shape);

}  // namespace plenvor::dsp::classic
