// Split-band de-esser: follows the peak of the band above the split frequency and, while it is
// above the threshold, turns down only the part of the signal above the split, by as much as it
// exceeds the threshold and at most by the amount. It has no sidechain.
#pragma once

#include <memory>

#include "dsp/builtin/deesser_params.h"
#include "dsp/crossover.h"
#include "dsp/listed_processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::builtin {

class DeEsser final : public ListedProcessor<DeEsser, DEESSER_PARAMS> {
 public:
  // History traces, then audio rings (indices after the history rings).
  static constexpr size_t TRACE_REDUCTION = 0, TRACE_ENVELOPE = 1;
  static constexpr size_t AUDIO_INPUT = 0, AUDIO_OUTPUT = 1;
  // Meters: the reduction in dB, and the high-band envelope in dB.
  static constexpr size_t METER_REDUCTION = 0, METER_ENVELOPE = 1;

  DeEsser();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<DeEsser, DEESSER_PARAMS>;
  void apply_values();

  Traces traces_{2, 2};
  Crossover split_;  // cascaded low-pass and high-pass pairs of both channels
  float sample_rate_ = 48000.0f;
  float threshold_ = 0.0f;  // dB; settings from the parameter list's defaults until set_params
  float quiet_ = 1.0f;      // linear: an envelope below it reduces nothing
  // The envelope's one-pole coefficients, made for the sample rate.
  float attack_ = 0.0f, release_ = 0.0f;
  float amount_ = 0.0f;     // largest reduction, dB
  float envelope_ = 0.0f;   // follower of the high band's peak, linear
  float reduction_ = 0.0f;  // smoothed reduction, positive dB
};

}  // namespace plenvor::dsp::builtin
