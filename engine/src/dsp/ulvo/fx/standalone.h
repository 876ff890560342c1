// A rack unit offered as an effect of its own: the processor owns one unit, its parameter list and
// a tap (ring 0 the input, ring 1 the output, meters 0 to 7 the unit's). Blocks run through the
// unit in chunks of at most 64 frames, as the rack hands them.
#pragma once

#include <array>
#include <memory>

#include "dsp/processor.h"
#include "dsp/registry.h"
#include "dsp/tap.h"
#include "dsp/ulvo/fx/standalone_params.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Standalone final : public Processor {
 public:
  static constexpr size_t CHUNK = 64;
  static constexpr float KEY_HZ = 220.0f;  // what the resonator would tune to: no note plays here

  Standalone(std::unique_ptr<Unit> unit, std::span<const ParamSpec> params);

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return tap_; }

 private:
  // Row i's value held to its range.
  void hold(size_t i, double v);
  void publish(const float* left, const float* right, size_t n, size_t ring);

  std::unique_ptr<Unit> unit_;
  std::span<const ParamSpec> params_;
  std::array<float, MOST_ROWS> values_{};
  std::shared_ptr<FxTap> tap_;
  float sample_rate_ = 48000.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
