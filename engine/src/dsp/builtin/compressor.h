// Feed-forward, stereo-linked peak compressor with a soft knee, a cap on the gain reduction,
// make-up gain and a dry/wet mix. Its detector hears its own input or the sidechain key, through
// an optional high-pass. Other engines embed it by value: default-construct, prepare,
// set_params (absent names take their defaults), reset and process.
#pragma once

#include <memory>

#include "dsp/biquad_lanes.h"
#include "dsp/builtin/compressor_params.h"
#include "dsp/glide.h"
#include "dsp/listed_processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::builtin {

class Compressor final : public ListedProcessor<Compressor, COMPRESSOR_PARAMS> {
 public:
  // History traces of the tap.
  static constexpr size_t TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_REDUCTION = 2, TRACE_KEY = 3;
  // Meters: the gain reduction in dB, and 1 when the block ran on a sidechain key.
  static constexpr size_t METER_REDUCTION = 0, METER_KEY = 1;

  Compressor();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Compressor, COMPRESSOR_PARAMS>;
  void apply_values();

  Traces traces_{4, 0};
  BiquadLanes key_filters_;  // high-passes on the detector signal: lane 0 left, lane 1 right
  float sample_rate_ = 48000.0f;
  // Settings, from the parameter list's defaults until set_params.
  float threshold_ = 0.0f;  // dB
  float ratio_ = 1.0f;
  float knee_ = 0.0f;  // dB, full width
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
  GainGlide makeup_;       // linear
  GainGlide mix_;          // wet share
  float envelope_ = 0.0f;  // smoothed gain reduction, positive dB
  float range_ = 0.0f;     // largest reduction allowed, dB
  bool key_filter_on_ = false;
  bool key_listen_ = false;
};

}  // namespace plenvor::dsp::builtin
