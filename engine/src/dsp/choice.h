// Reading a stepped setting: rounded half away from zero, then held to its range (NaN reads as
// the lowest step).
#pragma once

#include <cmath>

namespace plenvor::dsp {

inline unsigned choice(double value, unsigned lo, unsigned hi) {
  const double r = std::round(value);
  if (!(r > lo)) return lo;
  return r < hi ? static_cast<unsigned>(r) : hi;
}

}  // namespace plenvor::dsp
