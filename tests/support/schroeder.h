// Decay measurements on impulse responses without the test framework, for the peer benchmark too:
// octave bands from the oracle's band-passes, and decay times from Schroeder's backward integration.
#pragma once

#include <cstddef>
#include <vector>

namespace plenvor::test {

// The signal through the oracle's octave band-pass around `centre` (tests/data/octave_bands.csv,
// run in double precision); `sections` receives how many sections the file holds for that band.
std::vector<double> band_pass(const std::vector<float>& x, double centre, size_t& sections);

// The 60 dB decay time in seconds from Schroeder's backward-integrated energy: a line fitted from
// -5 to -25 dB, times 3.
double schroeder_rt60(const std::vector<double>& h, double sample_rate);

}  // namespace plenvor::test
