#include "dsp/color/oversampler.h"

#include <algorithm>

namespace plenvor::dsp::color {

namespace {
// Pole-pair qualities of a 12th-order Butterworth low-pass, 1 / (2 sin((2k - 1) pi / 24)),
// highest first.
constexpr float BUTTERWORTH_Q[Oversampler::SECTIONS] = {3.8306487f,  1.3065629f, 0.8213397f,
                                                        0.63023615f, 0.5411961f, 0.5043145f};
}  // namespace

void Oversampler::set(uint64_t new_factor, float new_sample_rate) {
  const uint64_t f = std::clamp<uint64_t>(new_factor, 1, 4);
  if (f == factor && new_sample_rate == sample_rate) return;
  factor = f;
  sample_rate = new_sample_rate;
  const float rate = new_sample_rate * static_cast<float>(f);
  const float product = 0.45f * new_sample_rate;
  const float cutoff = product != product ? 22000.0f : std::min(product, 22000.0f);
  for (int k = 0; k < SECTIONS; ++k) {
    up_sections[k] = Biquad{};
    up_sections[k].set(FilterKind::LowPass, rate, cutoff, BUTTERWORTH_Q[k], 0.0f);
    down_sections[k] = up_sections[k];
  }
}

void Oversampler::clear() {
  for (Biquad& s : up_sections) s.reset();
  for (Biquad& s : down_sections) s.reset();
}

}  // namespace plenvor::dsp::color
