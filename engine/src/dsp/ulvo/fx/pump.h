// The pump unit: a volume shaper that ducks on a tempo cycle in one of seven shapes, or from a
// sidechain key when the host gives one and the trigger row asks for it. Also the stand-alone
// "pump" effect.
#pragma once

#include "dsp/ulvo/fx/song_clock.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

// The level (0 to 1) of a shape at cycle phase x (held to [0, 1]): 0 sidechain, 1 hard, 2 swell,
// 3 reverse, 4 offbeat, 5 chop, 6 and above tremolo. Pure, for the panels to draw.
float pump_shape(size_t shape, float x);

class Pump final : public Unit {
 public:
  void prepare(float /*sample_rate*/, uint32_t /*max_block*/) override {}
  void reset() override;
  // Rows: rate, shape, depth, smooth, mix and, optionally, trigger.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;
  // 0 the gain, 1 whether the last call ducked from the sidechain (1) or the tempo (0).
  void meters(std::span<float, 8> out) const override;

 private:
  void run_keyed(std::span<const float> p, const Sidechain& key, float* left, float* right, size_t n, float sr);
  void run_tempo(std::span<const float> p, const SongClock::Span& span, float* left, float* right, size_t n,
                 float sr);

  SongClock clock_;
  float gain_ = 1.0f, key_ = 0.0f;
  bool keyed_ = false;
};

}  // namespace plenvor::dsp::ulvo::fx
