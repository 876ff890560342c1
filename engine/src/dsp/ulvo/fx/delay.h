// The delay unit: a stereo echo with tempo sync, ping-pong, filtered repeats that can smear a
// little more on each pass, and ducking under the input. The delay time glides (30 ms), so a time
// or tempo change bends the repeats' pitch instead of clicking.
#pragma once

#include <array>

#include "dsp/biquad.h"
#include "dsp/ulvo/fx/ring_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Delay final : public Unit {
 public:
  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Rows: time_ms, sync, feedback, ping_pong, low_cut, high_cut, mix, diffusion, duck.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;

 private:
  void design(float low_cut, float high_cut);
  // One channel's repeat through its filters and, with diffusion, its two all-passes.
  float repeat(size_t ch, float x, float feedback, float diffusion);

  RingLine lines_[2];
  std::array<Diffuser, 4> diffusers_;  // left pair, right pair
  size_t write_ = 0;
  Biquad high_pass_[2], low_pass_[2];
  float low_cut_ = 0.0f, high_cut_ = 0.0f;
  float sample_rate_ = 0.0f;
  float smoothed_ = 0.0f;  // 0: not yet set
  float duck_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
