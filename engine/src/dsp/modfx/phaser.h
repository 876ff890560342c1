// Stereo phaser: a chain of first-order all-pass sections swept by the clock's oscillator, with
// feedback, mixed with the dry signal; the right channel sweeps with a phase offset.
#pragma once

#include <array>
#include <memory>

#include "dsp/lanes.h"
#include "dsp/listed_processor.h"
#include "dsp/modfx/clock.h"
#include "dsp/modfx/phaser_params.h"
#include "dsp/smoothed.h"
#include "dsp/tap.h"

namespace plenvor::dsp::modfx {

class Phaser final : public ListedProcessor<Phaser, PHASER_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 output peak; meters 0 the clock's phase, 1 its rate in Hz,
  // 2 the left channel's last all-pass frequency in Hz.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_OUTPUT = 1 };
  enum Meter : size_t { METER_PHASE = 0, METER_RATE = 1, METER_FREQ = 2 };
  static constexpr size_t SECTIONS = 12;

  Phaser();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Phaser, PHASER_PARAMS>;
  void apply_values();

  static constexpr size_t CHUNK = 256;  // frames per pass
  std::array<Smoothed*, 5> smoothed() { return {&depth_, &feedback_, &centre_, &spread_, &mix_}; }

  Traces traces_{2, 0};
  Smoothed depth_, feedback_, centre_, spread_, mix_;
  // Lanes 0 and 1: left and right. last_[0] is the chain's previous input, last_[k] section k's
  // previous output (and so section k + 1's previous input).
  Lanes last_[SECTIONS + 1] = {};
  Lanes fed_ = {};  // feedback samples
  unsigned stages_ = 6, previous_stages_ = 6;
  Clock clock_;
  float sample_rate_ = 48000.0f;
  float fade_ = 0.0f;   // from the previous stage count, 1 down to 0
  bool fresh_ = false;  // no settings handed over since construction
  float rate_hz_ = 0.0f, sync_ = 0.0f;
};

}  // namespace plenvor::dsp::modfx
