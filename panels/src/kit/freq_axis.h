// A logarithmic frequency axis across a rectangle: the x of a frequency and the frequency at an x.
#pragma once

#include <algorithm>
#include <cmath>

namespace plenvor::panels::kit {

struct FreqAxis {
  float left = 0, top = 0, right = 0, bottom = 0;
  double lo = 20, hi = 20000;  // Hz, lo > 0

  float width() const { return right - left; }
  float x_of(double f) const {
    return left + width() * static_cast<float>(std::log(std::max(f, 1.0) / lo) / std::log(hi / lo));
  }
  double freq_at(float x) const { return lo * std::pow(hi / lo, static_cast<double>((x - left) / width())); }
};

}  // namespace plenvor::panels::kit
