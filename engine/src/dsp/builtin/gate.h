// Noise gate / downward expander with an optional sidechain key.
#pragma once

#include <cstdint>

#include "dsp/builtin/gate_params.h"
#include "dsp/listed_processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::builtin {

class Gate final : public ListedProcessor<Gate, GATE_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 output peak, 2 the detector's peak (the key's when it
  // listens to one, else the input's); meter 0 gain reduction in dB,
  // meter 1 whether the block listened to the key.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_KEY = 2 };
  enum Meter : size_t { METER_REDUCTION_DB = 0, METER_KEY = 1 };

  Gate();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Gate, GATE_PARAMS>;
  void apply_values();

  Traces traces_{3, 0};
  uint64_t hold_length_ = 0;
  uint64_t hold_left_ = 0;
  float sample_rate_ = 48000.0f;
  float threshold_ = 0.0f;  // linear; these four are set from the parameter list's defaults
  float range_ = 0.0f;
  float attack_coef_ = 0.0f;
  float release_coef_ = 0.0f;
  float gain_ = 1.0f;
  // The smoothing's recursion in closed form: over frames with one target the gain is
  // target + c^j x (gain at the segment's start - target), j counted from the segment's start, so
  // every frame's gain is the same however the host splits its blocks. c^j = c^(RUN q) x c^r.
  static constexpr size_t RUN = 64;  // frames per pass
  float attack_powers_[RUN + 1] = {};
  float release_powers_[RUN + 1] = {};
  // The values the settings above were last derived from (NaN: never).
  struct Applied {
    float threshold_db, range_db, attack_ms, hold_ms, release_ms, sample_rate;
  };
  static constexpr float NEVER = __builtin_nanf("");
  Applied applied_{NEVER, NEVER, NEVER, NEVER, NEVER, NEVER};
  struct Segment {
    float target = -1.0f;  // no target yet: the next frame starts a segment
    float distance = 0.0f;
    float base = 1.0f;  // c^(RUN q)
    uint32_t r = 0;     // frames into the current RUN of the segment
    bool attack = false;
  } segment_;
};

}  // namespace plenvor::dsp::builtin
