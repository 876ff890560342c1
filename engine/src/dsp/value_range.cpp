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

size_t nearest_step(std::span<const float> steps, float x) {
  if (steps.empty()) return 0;
  float r = x > 0.000001f ? x : 0.000001f;  // a NaN counts as the floor too
  size_t best = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (std::fabs(std::log(r / steps[i])) < std::fabs(std::log(r / steps[best]))) best = i;
  }
  return best;
}

double to_step(std::span<const float> steps, double v) {
  const double step = steps[nearest_step(steps, static_cast<float>(v))];
  return std::round(step * 10000.0) / 10000.0;
}

bool whole_unit(std::string_view unit) { return unit == "bool" || unit == "enum" || unit == "group"; }

}  // namespace plenvor::dsp
