/*
 * Designs one Biquad per section, then adds up their levels in dB at each frequency, which equals
 * multiplying the gains of sections in series.
 */
#include "dsp/filter_display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plenvor::dsp {

std::vector<float> sections_db(std::span<const SectionSpec> sections, float sample_rate,
                               std::span<const double> freqs_hz) {
  std::vector<Biquad> designed(sections.size());
  for (size_t i = 0; i < sections.size(); ++i)
    designed[i].set(sections[i].kind, sample_rate, sections[i].freq_hz, sections[i].q, sections[i].gain_db);

  std::vector<float> out;
  out.reserve(freqs_hz.size());
  for (const double f : freqs_hz) {
    // Radians per sample: 12000 Hz at 48000 gives pi/2.
    const double w = 2 * std::numbers::pi * f / sample_rate;
    const double c1 = std::cos(w), c2 = std::cos(2 * w), s1 = std::sin(w), s2 = std::sin(2 * w);
    double sum = 0;
    for (const Biquad& b : designed) {
      // The imaginary parts have their sign flipped, which squaring removes.
      const double nr = b.b0 + b.b1 * c1 + b.b2 * c2, ni = b.b1 * s1 + b.b2 * s2;
      const double dr = 1 + b.a1 * c1 + b.a2 * c2, di = b.a1 * s1 + b.a2 * s2;
      const double num = nr * nr + ni * ni, den = dr * dr + di * di;
      // The floors prevent division by zero and limit a perfect null to -200 dB.
      sum += 10 * std::log10(std::max(num / std::max(den, 1e-20), 1e-20));
    }
    out.push_back(static_cast<float>(sum));
  }
  return out;
}

}  // namespace plenvor::dsp
