// The gate unit: a 16-step volume pattern on a tempo grid, following the song while it plays and
// its own position while it does not. Also the stand-alone "gater" effect.
#pragma once

#include <string_view>

#include "dsp/ulvo/fx/song_clock.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

// The eight patterns, step 1 first: 'x' open, '.' closed.
inline constexpr std::string_view GATE_PATTERNS[8] = {
    "x.x.x.x.x.x.x.x.",  // eighths
    "xxxxxxxxxxxxxxxx",  // sixteenths
    "..xx..xx..xx..xx",  // offbeat
    "x.xxx.xxx.xxx.xx",  // gallop
    "x..x..x.x..x..x.",  // tresillo
    "xx.x.xx.xx.x.xx.",  // syncopated
    "x.xx.x.xx.x..xxx",  // broken
    "xxx.xx.xxxx.x.x.",  // rolling
};

class Gate final : public Unit {
 public:
  void prepare(float /*sample_rate*/, uint32_t /*max_block*/) override {}
  void reset() override;
  // Rows: rate, pattern, depth, smooth, mix.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;
  // 0 the gain.
  void meters(std::span<float, 8> out) const override { out[0] = gain_; }

 private:
  SongClock clock_;
  float gain_ = 1.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
