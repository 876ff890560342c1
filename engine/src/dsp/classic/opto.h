// A slow, program-dependent leveller modelled on a light-dependent cell: a fast peak follower
// drives a soft-knee gain computer whose reduction releases in two stages, a fast one (about
// 60 ms) and a slow one holding half the reduction for 1 to 5 s, the longer the harder and longer
// the cell has been working (its memory). A tube-like output stage adds mostly even harmonics.
#pragma once

#include <memory>

#include "dsp/classic/opto_params.h"
#include "dsp/dc_blocker.h"
#include "dsp/listed_processor.h"
#include "dsp/smoother.h"
#include "dsp/tap.h"

namespace plenvor::dsp::classic {

// The slow stage's release time in seconds for a memory of 0 to 1: 1 s fresh, 5 s worn in.
float slow_release_s(float memory);

class Opto final : public ListedProcessor<Opto, OPTO_PARAMS> {
 public:
  // History traces of the tap: input peak, output peak, gain reduction (dB).
  static constexpr size_t TRACE_INPUT = 0, TRACE_OUTPUT = 1, TRACE_REDUCTION = 2;
  // Meters: gain reduction (dB), memory (0 to 1), slow release (s), reduction held by the slow
  // stage (dB).
  static constexpr size_t METER_REDUCTION = 0, METER_MEMORY = 1, METER_SLOW_RELEASE = 2, METER_SLOW_HOLD = 3;

  // Frames processed between two hand-overs to the traces.
  static constexpr size_t RUN = 64;

  Opto();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Opto, OPTO_PARAMS>;
  void apply_values();

  Traces traces_{3, 0};
  DcBlocker dc_[2];
  float dc_pole_;
  float sample_rate_ = 48000.0f;
  // Glides: threshold (dB), make-up (linear), wet share, warmth, limit blend.
  Smoother threshold_, makeup_, mix_, warmth_, limit_;
  float cell_ = 0.0f;    // the cell's light level (linear peak follower)
  float fast_ = 0.0f;    // fast release stage (dB)
  float slow_ = 0.0f;    // slow release stage (dB)
  float memory_ = 0.0f;  // how worn in the cell is, 0 to 1
  float reduction_ = 0.0f;
  // One-pole coefficients: cell attack and release, fast stage attack and release, slow stage
  // attack, memory rise and fall.
  float cell_attack_ = 0.0f, cell_release_ = 0.0f, fast_attack_ = 0.0f, fast_release_ = 0.0f;
  float slow_attack_ = 0.0f, memory_rise_ = 0.0f, memory_fall_ = 0.0f;
  void fill_glides(size_t m, size_t lanes);
  // The glides over a run (threshold dB, make-up, wet share, warmth, limit blend) and what follows
  // from them alone: the knee's slope and width, the tube stage's drive and output scale. While
  // `glides_steady_` every place holds the settled value.
  struct Glides {
    float threshold[RUN], makeup[RUN], mix[RUN], warmth[RUN], limit[RUN];
    float slope[RUN], knee[RUN], drive[RUN], scale[RUN];
  };
  Glides glides_;
  bool glides_steady_ = false;
  // The slow stage's release coefficient and the memory it was made for.
  float slow_release_ = 0.0f, release_memory_ = -1.0f;
  bool initialised_ = false;
};

}  // namespace plenvor::dsp::classic
