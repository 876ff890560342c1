// Three-band compressor: Linkwitz-Riley crossovers split the signal into low, mid and high bands
// that sum back flat (the low band passes the upper crossover's all-pass to match its phase);
// each band is compressed on its own, with shared attack and release. With a sidechain key each
// band's detector listens to the same band of the key. Others may embed it by value.
#pragma once

#include <memory>

#include "dsp/crossover.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::more {

class Multiband final : public Processor {
 public:
  static constexpr size_t BANDS = 3;  // low, mid, high
  // History traces b (reduction in dB) and 3 + b (detector level); audio rings after them.
  static constexpr size_t TRACE_REDUCTION = 0, TRACE_LEVEL = 3;
  static constexpr size_t AUDIO_INPUT = 0, AUDIO_OUTPUT = 1;
  // Meters b: reduction in dB; meters 3 + b: the block's largest detector level in dB.
  static constexpr size_t METER_REDUCTION = 0, METER_LEVEL = 3;

  Multiband();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  Traces traces_{6, 2};
  // Every crossover runs both channels as lanes (low left, low right, high left, high right).
  Crossover low_split_;      // at the low crossover: low part and upper part
  Crossover high_split_;     // at the high crossover: the upper part into mid and high
  Crossover low_allpass_;    // at the high crossover: LP + HP of the low part matches its phase
  Crossover key_low_split_;  // the same splits for the sidechain key
  Crossover key_high_split_;
  float sample_rate_ = 48000.0f;
  // Settings, from the parameter list's defaults until set_params.
  float thresholds_[BANDS] = {};  // dB
  float ratios_[BANDS] = {};
  float gains_[BANDS] = {};                  // linear
  float envelopes_[BANDS] = {};              // smoothed reduction, positive dB
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
};

}  // namespace plenvor::dsp::more
