// Band curves for drawing: the designs the processor filters with, evaluated over a row of
// frequencies, so that an editor draws exactly what is heard without building any filter itself.
#pragma once

#include <span>
#include <vector>

#include "dsp/eq/band.h"

namespace plenvor::dsp::eq {

// One curve to draw: a band's settings and the gain its design takes in place of the band's own
// (a panel passes its gain times the scale, plus any live dynamic offset).
struct CurveAsk {
  BandCfg cfg;
  double gain_db = 0.0;
};

// The response in dB of each asked curve at each frequency (Hz), curve after curve:
// out[c * freqs.size() + i] is curve c at freqs[i]. The sample rate is raised to 8000 Hz when lower;
// frequencies above 0.4999 x the sample rate read as that limit. Each value is floored at -300 dB.
std::vector<double> curves_db(std::span<const CurveAsk> asks, double sample_rate, std::span<const double> freqs);

}  // namespace plenvor::dsp::eq
