// A passive-style program equaliser with tube warmth: a low boost shelf and a cut shelf above it at
// one of four switched frequencies, a high bell at one of seven with a width control, a gentle high
// cut shelf at one of three, then a mild tube stage that adds even harmonics.
#pragma once

#include <cmath>
#include <memory>

#include "dsp/avx2_clones.h"
#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/color/tubeeq_params.h"
#include "dsp/listed_processor.h"
#include "dsp/smoothed.h"
#include "dsp/tap.h"

namespace plenvor::dsp::color::tubeeq {

// What the EQ settings ask of the filters: switched positions turned into frequencies.
struct Curve {
  float low_freq_hz, low_boost_db, low_atten_db, high_freq_hz, high_boost_db, high_width, atten_freq_hz,
      high_atten_db;

  static Curve from_params(const ParamMap& params);
};

// The tube stage's added harmonics for a sample c (already held to +-1.5) at drive d.
template <class T>
T tube_harmonics(T c, float d) {
  return 0.22f * d * c * c - 0.05f * d * c * c * c;
}

class TubeEq final : public ListedProcessor<TubeEq, TUBEEQ_PARAMS> {
 public:
  // Meters: the added harmonics' peak, the output peak. Audio rings: 0 input, 1 output (mono).
  enum Meter : size_t { METER_HARMONICS = 0, METER_OUTPUT = 1 };
  enum Ring : size_t { RING_INPUT = 0, RING_OUTPUT = 1 };
  // The glides of the EQ settings, in Curve's order; frequencies as log2 of Hz.
  static constexpr size_t EQ_VALUES = 8;

  TubeEq();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Advances the EQ glides one step and redesigns the sections when they moved (or when forced).
  void update_filters(bool force);

 private:
  friend ListedProcessor<TubeEq, TUBEEQ_PARAMS>;
  void apply_values();

  static constexpr size_t RUN = 32;  // frames between two steps of the EQ glides
  PLENVOR_AVX2_CLONES void run(float* left, float* right, size_t n, float& harmonics_peak,
                               float& output_peak);

  Traces traces_{0, 2};
  Smoothed eq_[EQ_VALUES];
  Smoothed drive_, output_;
  // Both channels side by side (lane 0 left, lane 1 right).
  BiquadLanes low_boost_, low_atten_, high_bell_, high_atten_, dc_blocker_;
  float designed_[EQ_VALUES] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
  float sample_rate_ = 48000.0f;
};

}  // namespace plenvor::dsp::color::tubeeq
