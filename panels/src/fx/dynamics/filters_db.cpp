#include "fx/dynamics/filters_db.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plenvor::panels::fx::dynamics {

std::vector<float> filters_db(std::span<const FilterSection> filters, const kit::FreqAxis& axis,
                              std::span<const float> xs, float sample_rate) {
  std::vector<dsp::Biquad> sections(filters.size());
  for (size_t i = 0; i < filters.size(); ++i)
    sections[i].set(filters[i].kind, sample_rate, filters[i].freq_hz, filters[i].q, filters[i].gain_db);

  std::vector<float> out;
  out.reserve(xs.size());
  for (const float x : xs) {
    const double t = static_cast<double>((x - axis.left) / axis.width());
    const float f =
        std::min(static_cast<float>(axis.lo * std::pow(axis.hi / axis.lo, t)), 0.49f * sample_rate);
    const double w = 2 * std::numbers::pi * f / sample_rate;
    const double c1 = std::cos(w), c2 = std::cos(2 * w), s1 = std::sin(w), s2 = std::sin(2 * w);
    double sum = 0;
    for (const dsp::Biquad& b : sections) {
      const double nr = b.b0 + b.b1 * c1 + b.b2 * c2, ni = b.b1 * s1 + b.b2 * s2;
      const double dr = 1 + b.a1 * c1 + b.a2 * c2, di = b.a1 * s1 + b.a2 * s2;
      const double num = nr * nr + ni * ni, den = dr * dr + di * di;
      sum += 10 * std::log10(std::max(num / std::max(den, 1e-20), 1e-20));
    }
    out.push_back(static_cast<float>(sum));
  }
  return out;
}

}  // namespace plenvor::panels::fx::dynamics
