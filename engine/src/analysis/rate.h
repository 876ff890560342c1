// The sample rates the offline analyses accept: the ones a recording can have. Sizes derived from
// a rate (lags, gaps) are then defined and small.
#pragma once

#include <cmath>
#include <cstdio>

#include "result/result.h"

namespace plenvor::analysis {

inline constexpr double LOWEST_RATE = 1.0, HIGHEST_RATE = 1e6;

// The rate, or why it is refused.
inline Result<double> analysis_rate(float sample_rate) {
  const double rate = static_cast<double>(sample_rate);
  if (rate >= LOWEST_RATE && rate <= HIGHEST_RATE) return rate;  // NaN fails both
  char text[112];
  std::snprintf(text, sizeof text, "the sample rate %g Hz is not a rate from %g Hz to %g Hz", rate,
                LOWEST_RATE, HIGHEST_RATE);
  return Error{text};
}

}  // namespace plenvor::analysis
