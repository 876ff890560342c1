// Where the top of a sampled peak lies between samples: the parabola through it and its two
// neighbours.
#pragma once

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::tune {

struct PeakFit {
  float offset;  // from the middle sample, -0.5 ... 0.5
  float value;   // the parabola's top
};

// a, b, c: the values before, at and after the peak sample. A flat neighbourhood gives offset 0.
inline PeakFit fit_peak(float a, float b, float c) {
  const float d = a - 2.0f * b + c;
  const float offset = std::fabs(d) > 1e-9f ? std::clamp(0.5f * (a - c) / d, -0.5f, 0.5f) : 0.0f;
  return {offset, b - 0.25f * (a - c) * offset};
}

}  // namespace plenvor::dsp::tune
