/*
 * Filters an impulse response into one octave band and fits a line to its energy decay to get a
 * reverberation time.
 */
#include "support/schroeder.h"

#include <cmath>

#include "support/golden.h"

namespace plenvor::test {

std::vector<double> band_pass(const std::vector<float>& x, double centre, size_t& sections) {
  std::vector<double> y(x.begin(), x.end());
  sections = 0;
  for (const auto& r : golden_rows("octave_bands.csv")) {
    // The centre must equal the table's value exactly. Matching rows run in cascade, each on the
    // previous one's output; with no match the signal comes back unfiltered and the count is 0.
    if (r[0] != centre) continue;
    ++sections;
    double z1 = 0, z2 = 0;
    for (double& v : y) {
      const double out = r[3] * v + z1;
      z1 = r[4] * v - r[7] * out + z2;
      z2 = r[5] * v - r[8] * out;
      v = out;
    }
  }
  return y;
}

double schroeder_rt60(const std::vector<double>& h, double sample_rate) {
  std::vector<double> edc(h.size());
  double acc = 0;
  // Summed from the end, edc[i] is the energy from i onwards. It never rises with i, so the fit
  // below can stop at the first value under -25 dB.
  for (size_t i = h.size(); i-- > 0;) edc[i] = acc += h[i] * h[i];
  double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    const double db = 10 * std::log10(edc[i] / edc[0]);
    if (db > -5) continue;
    if (db < -25) break;
    const double t = double(i) / sample_rate;
    sx += t, sy += db, sxx += t * t, sxy += t * db, ++count;
  }
  const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
  // A slope of -30 dB per second gives 2 s.
  return -60.0 / slope;
}

}  // namespace plenvor::test
