// Psychoacoustic bass: each channel is split at a crossover (fourth-order Linkwitz-Riley), the mono
// low band drives Chebyshev polynomials that turn its level-normalised wave into 2nd, 3rd and 4th
// harmonics, and those, band-limited to one to six times the crossover, are added to both channels
// beside the low band at its own level.
#pragma once

#include <cmath>
#include <memory>

#include "dsp/biquad.h"
#include "dsp/color/bassenh_params.h"
#include "dsp/crossover.h"
#include "dsp/listed_processor.h"
#include "dsp/smoothed.h"
#include "dsp/tap.h"

namespace plenvor::dsp::color::bassenh {

// The generator's Chebyshev mix: a normalised sine x = sin(t) gives 0.9 of its 2nd harmonic, 0.55
// of its 3rd and 0.25 of its 4th (T2, T3 and T4 of x). For a float or four lanes.
template <class T>
T harmonics_of(T x) {
  const T x2 = x * x;
  return 0.9f * (2.0f * x2 - 1.0f) + 0.55f * (4.0f * x2 * x - 3.0f * x) +
         0.25f * (8.0f * x2 * x2 - 8.0f * x2 + 1.0f);
}

class BassEnh final : public ListedProcessor<BassEnh, BASSENH_PARAMS> {
 public:
  // Meters: the low band's envelope, the harmonics' peak, the output peak. Audio rings: 0 input
  // (mono), 1 output (mono), 2 the added harmonics.
  enum Meter : size_t { METER_ENVELOPE = 0, METER_HARMONICS = 1, METER_OUTPUT = 2 };
  enum Ring : size_t { RING_INPUT = 0, RING_OUTPUT = 1, RING_HARMONICS = 2 };

  BassEnh();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Designs the split, the harmonics' band limits and the envelope's release for a crossover.
  void set_freq(float freq_hz);

 private:
  friend ListedProcessor<BassEnh, BASSENH_PARAMS>;
  void apply_values();

  static constexpr size_t RUN = 32;  // frames between two steps of the crossover's glide
  void run(float* left, float* right, size_t n, float& harmonics_peak, float& output_peak);

  Traces traces_{0, 3};
  Smoothed freq_, harmonics_, bass_, output_;  // the crossover glides once per run, the rest per frame
  Crossover split_;                            // lanes: low left, low right, high left, high right
  Biquad harmonic_highpass_[2], harmonic_lowpass_[2];
  float sample_rate_ = 48000.0f;
  float envelope_ = 0.0f;
  float release_ = 0.999f;
  float designed_freq_ = NAN;  // the crossover the sections were last designed for
};

}  // namespace plenvor::dsp::color::bassenh
