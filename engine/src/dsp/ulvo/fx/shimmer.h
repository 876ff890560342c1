// The shimmer reverb unit: an eight-line feedback delay network behind a pre-delay and four
// diffusers, whose tail feeds a pitch-shifted copy of itself back in (the halo), with a freeze that
// makes the loop lossless and shuts the input. Also the stand-alone "shimmer" effect.
#pragma once

#include <array>

#include "dsp/biquad.h"
#include "dsp/ulvo/fx/ring_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Shimmer final : public Unit {
 public:
  static constexpr size_t LINES = 8;

  void prepare(float sample_rate, uint32_t max_block) override;
  void reset() override;
  // Rows: decay_s, size, damping, amount, pitch, mod, freeze, predelay_ms, low_cut, mix.
  void run(std::span<const float> params, std::span<float> left, std::span<float> right,
           const UnitCtx& ctx) override;
  // 0 the wet level, 1 the freeze level.
  void meters(std::span<float, 8> out) const override;

  // Frozen or on the way there: the tail holds, so the owner must keep running it.
  bool frozen() const { return freeze_ > 0.0f; }

 private:
  struct Setting;
  Setting setting(std::span<const float> params) const;
  void run_frames(const Setting& s, float* left, float* right, size_t n);

  std::array<RingLine, LINES> lines_;
  std::array<Diffuser, 4> diffusers_;
  RingLine predelay_, pitch_;
  std::array<float, LINES> damp_{};
  size_t write_ = 0, pitch_write_ = 0;
  Biquad high_pass_[2];
  float low_cut_ = 0.0f;
  float sample_rate_ = 0.0f;
  float shift_phase_ = 0.0f, mod_phase_ = 0.0f;
  float shifted_ = 0.0f, freeze_ = 0.0f, level_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
