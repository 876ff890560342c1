/*
 * Converts x positions to frequencies, then passes them in the same order to the engine's section
 * display.
 */
#include "fx/dynamics/filters_db.h"

#include <algorithm>

namespace plenvor::panels::fx::dynamics {

std::vector<float> filters_db(std::span<const FilterSection> filters, const kit::FreqAxis& axis,
                              std::span<const float> xs, float sample_rate) {
  std::vector<double> freqs;
  freqs.reserve(xs.size());
  // At 48000 Hz the cap is 23520 Hz, just below half the sample rate.
  for (const float x : xs) freqs.push_back(std::min(axis.freq_at(x), 0.49 * sample_rate));
  return dsp::sections_db(filters, sample_rate, freqs);
}

}  // namespace plenvor::panels::fx::dynamics
