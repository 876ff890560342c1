// Decay measurements on impulse responses: octave bands from the oracle's band-passes, and decay
// times from Schroeder's backward integration (support/schroeder.h).
#pragma once

#include <vector>

#include "support/schroeder.h"

namespace plenvor::test {

// The signal through the oracle's octave band-pass around `centre` (tests/data/octave_bands.csv,
// run in double precision); fails the test when the file lacks that band.
std::vector<double> octave_band(const std::vector<float>& x, double centre);

}  // namespace plenvor::test
