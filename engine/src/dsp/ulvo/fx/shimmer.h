// The shimmer reverb unit: an eight-line feedback delay network behind a pre-delay and four
// diffusers, whose tail feeds a pitch-shifted copy of itself back in (the halo), with a freeze that
// makes the loop lossless and shuts the input. Also the stand-alone "shimmer" effect.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/ulvo/fx/ring_line.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Shimmer final : public Unit {
 public:
  static constexpr size_t LINES = 8;
  static constexpr size_t ROWS = 10;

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
  // What the rows give: worked out again only when a row changes.
  struct Setting {
    std::array<float, LINES> delay{}, gain{};
    float damping = 0.0f, window = 0.0f, feed = 0.0f, predelay = 1.0f;
    float freeze_step = 0.0f, depth = 0.0f, mix = 0.0f;
    uint32_t shift_step = 0, mod_step = 0;  // the phases' steps in 2^-32 turns
    bool modulated = false;
    size_t run = 1;  // frames a run may take: every line read lies behind the run
  };
  struct Run;  // one run's frame-by-frame values

  void update_setting(std::span<const float> params);
  void run_frames(float* left, float* right, size_t n);
  void phases(Run& r, size_t n);
  void read_taps(Run& r, const float* left, const float* right, size_t n);
  void finish(Run& r, float* left, float* right, size_t n);
  void diffuse(Run& r, size_t n);

  // The eight lines in one allocation, line i from i x (line_length_ + 1) on.
  std::vector<float> lines_;
  size_t line_length_ = 0;
  std::array<Diffuser, 4> diffusers_;
  RingLine predelay_, pitch_;
  std::array<float, LINES> damp_{};
  size_t write_ = 0, pitch_write_ = 0;
  Biquad high_pass_[2];
  Setting setting_;
  std::array<float, ROWS> rows_{};
  bool set_ = false;
  float low_cut_ = 0.0f;
  float sample_rate_ = 0.0f;
  uint32_t shift_phase_ = 0, mod_phase_ = 0;  // in 2^-32 turns, wrapping as the turn does
  float shifted_ = 0.0f, freeze_ = 0.0f, level_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
