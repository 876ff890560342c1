// The tape-stop unit: as `stop` rises the playback point falls behind the input, so the sound
// slows and drops in pitch (read speed (1 - stop)^2) and is silent at 1; back at 0 the dry signal
// returns over 20 ms.
#pragma once

#include "dsp/ulvo/fx/ring_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Tape final : public Unit {
 public:
  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Rows: stop.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;

 private:
  RingLine lines_[2];
  size_t write_ = 0;
  float sample_rate_ = 0.0f;
  float lag_ = 0.0f, engage_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
