// Tremolo / auto-pan: the level follows the clock's wave (sine, triangle, square or falling saw),
// the right channel with a phase offset; the gain is smoothed so the square and saw do not click.
#pragma once

#include <array>
#include <memory>

#include "dsp/avx2_clones.h"
#include "dsp/listed_processor.h"
#include "dsp/modfx/clock.h"
#include "dsp/modfx/tremolo_params.h"
#include "dsp/smoothed.h"
#include "dsp/tap.h"

namespace plenvor::dsp::modfx {

class Tremolo final : public ListedProcessor<Tremolo, TREMOLO_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 output peak; meters 0 the clock's phase, 1 its rate in Hz,
  // 2 and 3 the left and right gains.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_OUTPUT = 1 };
  enum Meter : size_t { METER_PHASE = 0, METER_RATE = 1, METER_GAIN_LEFT = 2, METER_GAIN_RIGHT = 3 };
  enum Shape : unsigned { SINE = 0, TRIANGLE = 1, SQUARE = 2, SAW = 3 };

  Tremolo();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Tremolo, TREMOLO_PARAMS>;
  void apply_values();

  static constexpr size_t CHUNK = 256;
  std::array<Smoothed*, 3> smoothed() { return {&depth_, &offset_, &mix_}; }
  template <unsigned S>
  PLENVOR_AVX2_CLONES void run(float* left, float* right, size_t n, const ClockBlock& clock, size_t first);

  Traces traces_{2, 0};
  Smoothed depth_, offset_, mix_;  // offset_: the right channel's phase offset in cycles
  unsigned shape_ = SINE;
  float gains_[2] = {1.0f, 1.0f};
  Clock clock_;
  float sample_rate_ = 48000.0f, rate_hz_ = 0.0f, sync_ = 0.0f;
  float gain_coef_ = 0.01f;
};

}  // namespace plenvor::dsp::modfx
