#include "dsp/value_range.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenvor::dsp {

double in_range(double v, const ValueRange& range) {
  if (!std::isfinite(v)) v = range.def;
  // Subnormal values become zero first. On the audio thread the comparisons below run with
  // denormals-are-zero set and would see one as 0 and let it pass unclamped (a tiny negative
  // value under a minimum of 0, say); the same value saved and loaded on the main thread would
  // then come back different. Negative zero becomes zero likewise.
  if (std::fabs(v) < std::numeric_limits<double>::min()) v = 0.0;
  v = std::clamp(v, range.min, range.max);
  return range.whole ? std::round(v) : v;
}

bool whole_unit(std::string_view unit) { return unit == "bool" || unit == "enum" || unit == "group"; }

}  // namespace plenvor::dsp
