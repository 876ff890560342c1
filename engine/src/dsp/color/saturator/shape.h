// The saturator's nine transfer curves and its loudness compensation: pure functions shared by
// the processor, its editor panel and the synthesizer's distortion unit.
#pragma once

#include <cstdint>
#include <span>

namespace plenvor::dsp::color::saturator {

enum Mode : uint8_t {
  MODE_SOFT = 0,
  MODE_WARM = 1,
  MODE_HARD = 2,
  MODE_FUZZ = 3,
  MODE_TUBE = 4,
  MODE_CONSOLE = 5,
  MODE_TAPE = 6,
  MODE_PENTODE = 7,
  MODE_TRANSISTOR = 8,  // and every mode above
};

// The curve of `mode` at x.
float shape(uint8_t mode, float x);

// The curve of `mode` over a run of values: the same values as `shape`, with the hyperbolic
// tangents four at a time (within a few units in the last place of the scalar ones).
void shape_run(uint8_t mode, std::span<const float> in, float* out);

// The make-up gain of a mode at a linear drive: 1/sqrt(drive) without auto gain, else the gain
// that brings two test sines' shaped RMS back to their input RMS, within [0.05, 4].
float comp(uint8_t mode, float drive, bool auto_gain);

}  // namespace plenvor::dsp::color::saturator
