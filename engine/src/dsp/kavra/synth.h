// The analog-style synthesizer as a processor. It holds its 195 parameter values (stepped,
// switch and choice values rounded) and takes notes; its voice is not built yet, so it plays
// silence.
#pragma once

#include <array>
#include <memory>

#include "dsp/kavra/kavra_params.h"
#include "dsp/processor.h"

namespace plenvor::dsp::kavra::synth {

class Kavra final : public Processor {
 public:
  Kavra();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override {}
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // The values in table order, as the sound will read them.
  const std::array<float, PARAM_COUNT>& values() const { return values_; }
  float sample_rate() const { return sample_rate_; }

 private:
  std::array<float, PARAM_COUNT> values_{};
  std::shared_ptr<FxTap> tap_;
  float sample_rate_ = 48000.0f;
};

}  // namespace plenvor::dsp::kavra::synth
