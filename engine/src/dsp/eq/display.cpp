/*
 * Designs each asked band once and evaluates it over frequencies that are prewarped a single time
 * for all curves, filling one row per curve; with no curves or no frequencies the result is empty.
 */
#include "dsp/eq/display.h"

#include <algorithm>

#include "dsp/eq/design.h"

namespace plenvor::dsp::eq {

std::vector<double> curves_db(std::span<const CurveAsk> asks, double sample_rate, std::span<const double> freqs) {
  const double sr = sample_rate >= 8000.0 ? sample_rate : 8000.0;  // also for a non-number
  std::vector<double> t(freqs.size());
  std::transform(freqs.begin(), freqs.end(), t.begin(), [sr](double f) { return warp(sr, f); });
  std::vector<double> out(asks.size() * freqs.size());
  for (size_t c = 0; c < asks.size(); ++c) {
    const BandCurve curve(asks[c].cfg, sr, asks[c].gain_db);
    double* row = out.data() + c * freqs.size();
    for (size_t i = 0; i < t.size(); ++i) row[i] = curve.db_t(t[i]);
  }
  return out;
}

}  // namespace plenvor::dsp::eq
