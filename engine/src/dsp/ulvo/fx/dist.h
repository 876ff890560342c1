// The rack's distortion: ten curves with a high-pass before and a low-pass after the shaper,
// level compensation and an optional mode whose output follows the input's level. `dist_shape`
// is the static curve with the same formulas, for drawing.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

enum DistType : uint64_t { SOFT = 0, TUBE, HARD, FUZZ, FOLD, BITCRUSH, DIODE, SINE_FOLD, DOWNSAMPLE, ASYM };

// The curve of `type` (any index past ASYM is the asymmetric curve) at x for a drive in dB, with
// the level compensation and without filters, holds or mixing.
float dist_shape(uint64_t type, float x, float drive_db);

class Dist final : public Unit {
 public:
  // Rows: type, drive_db, tone_hz, mix, pre_hz, dynamics.
  static constexpr size_t ROWS = 6;

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;
  // out[0] the input envelope, out[1] the output envelope.
  void meters(std::span<float, 8> out) const override;

 private:
  struct Channel {
    Biquad tone, pre;
    float held = 0.0f, dc = 0.0f;
  };
  void shape(uint64_t type, float drive_db, const bool* take, const float* in, float* out, Channel& c, size_t n) const;
  void channel(uint64_t type, float drive_db, float pre_hz, const bool* take, float* x, float* wet, Channel& c,
               size_t n) const;

  Channel ch_[2];
  float tone_hz_ = 0.0f, pre_hz_ = 0.0f;
  float sample_rate_ = 48000.0f;
  float phase_ = 0.0f;
  float env_in_ = 0.0f, env_out_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
