/*
 * Converts parameter values to 0..1 control positions and back; log_scaled picks the curve for
 * both directions, so norm_of and denorm_of stay inverse within the range.
 */
#include "param/position.h"

#include <algorithm>
#include <cmath>

namespace plenvor::panels::param {

namespace {

bool log_scaled(const dsp::ParamSpec& s) {
  return s.min > 0 && (s.unit == "Q" || s.unit == "Hz" || s.unit == "ms" || s.unit == ":1");
}

}  // namespace

double norm_of(const dsp::ParamSpec& spec, double value) {
  const double lo = spec.min, hi = spec.max;
  const double v = std::isnan(value) ? value : std::clamp(value, lo, hi);
  if (log_scaled(spec)) return std::log(v / lo) / std::log(hi / lo);
  // The floor makes equal bounds give position 0 instead of 0/0.
  return (v - lo) / std::max(hi - lo, 1e-12);
}

double denorm_of(const dsp::ParamSpec& spec, double position) {
  const double p = std::clamp(position, 0.0, 1.0);
  if (log_scaled(spec)) return spec.min * std::pow(spec.max / spec.min, p);
  return spec.min + p * (spec.max - spec.min);
}

}  // namespace plenvor::panels::param
