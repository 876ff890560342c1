// Stereo algorithmic reverb with six algorithms: classic, a comb and all-pass network; and plate,
// hall, room, chamber and space, which share one design (pre-delay, early reflections, two chains
// of four all-pass diffusers, an eight-line feedback delay network with per-line decay gains,
// damping and modulated lengths; space adds an all-pass inside each line). Around the network sit
// a low cut, an optional high cut, width, ducking and the dry/wet mix. An algorithm change fades
// the wet signal out and back in. Others may embed it: nothing is allocated until prepare.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/listed_processor.h"
#include "dsp/smoothed.h"
#include "dsp/space/reverb_classic.h"
#include "dsp/space/reverb_network.h"
#include "dsp/space/reverb_params.h"
#include "dsp/space/reverb_stages.h"
#include "dsp/tap.h"

namespace plenvor::dsp::space {

class Reverb final : public ListedProcessor<Reverb, REVERB_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 wet peak; meters 0 the duck's reduction in dB, 1 the
  // modulation phase (0 to 1), 2 the active algorithm, 3 the decay time in seconds.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_WET = 1 };
  enum Meter : size_t { METER_DUCK_DB = 0, METER_MOD_PHASE = 1, METER_ALGO = 2, METER_DECAY_S = 3 };
  static constexpr size_t LINES = 8;

  Reverb();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

 private:
  friend ListedProcessor<Reverb, REVERB_PARAMS>;
  void apply_values();

  struct Block;  // what the block start works out for the block's runs of frames

  std::array<Smoothed*, 7> smoothed() {
    return {&predelay_, &size_, &mod_depth_, &early_, &width_, &mix_, &duck_};
  }
  void clear();
  // One run of frames (at most NETWORK_RUN): the active algorithm's wet signal, then the high cut,
  // the duck, the fade, the traces and the mix.
  size_t fade_run(float* fades, size_t frames, float step, bool& hold_first);
  void network_run(const float* in_l, const float* in_r, size_t frames, const Block& b, float* wet_l,
                   float* wet_r, float* mixes, float* ducks);
  void classic_block_run(const float* in_l, const float* in_r, size_t frames, const Block& b, float* wet_l,
                         float* wet_r, float* mixes, float* ducks);
  void finish_run(float* left, float* right, float* wet_l, float* wet_r, const float* fades,
                  const float* mixes, const float* ducks, size_t frames);
  void switch_algorithm(Block& b);
  NetworkBlock network_block(float rate);

  Classic classic_;
  Network network_;  // the lines, damping, per-line glides and phasors of algorithms 1 to 5
  std::vector<float> predelays_[2];
  Traces traces_{2, 0};
  Smoothed predelay_, size_, mod_depth_, early_, width_, mix_, duck_;
  unsigned active_ = 1, requested_ = 1;
  size_t predelay_at_ = 0;
  Biquad low_cut_[2], high_cut_[2];
  BiquadRun low_cut_runs_[2];  // the low cut of algorithms 1 to 5 (classic runs low_cut_)
  Duck ducking_;
  float sample_rate_ = 48000.0f;
  float fade_ = 1.0f;
  float base_coef_ = 0.002f;
  float raw_predelay_ = 1.0f;
  // The phasors' rotation per frame (cos, sin) and the modulation rate and sample rate it is for.
  float rotation_[2] = {1.0f, 0.0f}, rotation_for_[2] = {-1.0f, -1.0f};
  // As last set; from the parameter list's defaults until then.
  float decay_s_ = 0.0f, damping_ = 0.0f, mod_rate_ = 0.0f, predelay_ms_ = 0.0f, predelay_sync_ = 0.0f;
  bool jump_ = false, started_ = false, high_cut_on_ = false;
};

}  // namespace plenvor::dsp::space
