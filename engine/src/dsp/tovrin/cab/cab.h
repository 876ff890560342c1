// Cabinet curves and filters: a curve is a list of gains in dB at 25 x 2^(i/6) Hz (six points an
// octave from 25 Hz; a rig's curve has 60). These functions plan transforms and allocate: they
// run where a rig is prepared or rendered, never on the audio thread.
#pragma once

#include <span>
#include <vector>

#include "dsp/biquad.h"
#include "tovrin/instrument.h"
#include "tovrin/rig_record.h"

namespace plenvor::tovrin::cab {

// One section of a curve's prototype, designed at 96 kHz.
struct Prototype {
  dsp::FilterKind kind;
  float freq_hz;
  float q;
  float gain_db;
};

// The frequency of curve point i.
double point_hz(size_t i);

// The summed response in dB of the sections at `freq` (an empty list gives -0.0).
float filters_db(std::span<const Prototype> filters, float freq);

// The default curve of an instrument: its six sections, limited to -60 .. +12 dB.
std::vector<float> prior(Instrument instrument);

// The curve's value at `freq`, interpolated linearly in position; below 25 Hz the first point,
// above the last point the last. A curve needs at least two points.
float at(std::span<const float> curve, float freq);

// A minimum-phase FIR of exactly `taps` taps at `rate` whose magnitude follows the curve (the
// curve's 0 dB is unity gain), by the real cepstrum; the last quarter fades out.
std::vector<float> min_phase(std::span<const float> curve, size_t taps, float rate);

// x filtered by h by FFT overlap-add, as many samples as x; a copy of x when either is empty.
std::vector<float> convolve(std::span<const float> x, std::span<const float> h);

// Taps of a rig's cabinet at a rate: 1024 (guitar) or 2048 (bass) at 48 kHz, scaled, at least 64.
size_t fir_taps(Instrument instrument, float rate);

}  // namespace plenvor::tovrin::cab
