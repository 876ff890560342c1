// Flanger: a short delay swept by the clock's triangle, with feedback, mixed with the dry signal.
// Through-zero mode delays the dry signal by 10 ms and sweeps the wet one through it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dsp/avx2_clones.h"
#include "dsp/listed_processor.h"
#include "dsp/modfx/clock.h"
#include "dsp/modfx/flanger_params.h"
#include "dsp/smoothed.h"
#include "dsp/tap.h"

namespace plenvor::dsp::modfx {

class Flanger final : public ListedProcessor<Flanger, FLANGER_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 output peak; meters 0 the clock's phase, 1 its rate in Hz,
  // 2 the left delay in ms less 10 ms times the through-zero amount.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_OUTPUT = 1 };
  enum Meter : size_t { METER_PHASE = 0, METER_RATE = 1, METER_DELAY_MS = 2 };

  Flanger();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Flanger, FLANGER_PARAMS>;
  void apply_values();

  static constexpr size_t CHUNK = 256;
  std::array<Smoothed*, 6> smoothed() { return {&zero_, &delay_ms_, &depth_, &feedback_, &spread_, &mix_}; }
  void clear();
  PLENVOR_AVX2_CLONES void run(float* left, float* right, size_t frames, const ClockBlock& clock,
                               size_t first, float& last_delay, float& last_zero);
  template <bool THROUGH_ZERO>
  PLENVOR_AVX2_CLONES float run_line(int c, const float* x, const float* feedback, const float* delays,
                                     float reference, float* wets, float* drys, size_t frames);

  // Left and right, each of length_ samples stored twice over (every write goes to w and w +
  // length_), so that a read never wraps.
  std::vector<float> lines_[2];
  size_t length_ = 0;
  Traces traces_{2, 0};
  Smoothed zero_, delay_ms_, depth_, feedback_, spread_, mix_;  // zero_: the through-zero amount
  size_t write_ = 0;
  float fed_[2] = {};
  Clock clock_;
  float sample_rate_ = 48000.0f, rate_hz_ = 0.0f, sync_ = 0.0f;
  bool through_zero_ = false;
};

}  // namespace plenvor::dsp::modfx
