// The rack's frequency shifter: a single-sideband shift from two 90-degree phase-difference
// all-pass chains and a quadrature oscillator, or a ring modulator at the same frequency, with
// feedback; spread turns the right channel's shift the other way.
#pragma once

#include <array>

#include "dsp/lanes.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

// Coefficients of the two chains of four second-order all-pass sections
// (out = c × (in + out two samples ago) − in two samples ago).
inline constexpr std::array<float, 4> CHAIN_A = {0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f};
inline constexpr std::array<float, 4> CHAIN_B = {0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f};

class Shifter final : public Unit {
 public:
  // Rows: hz, mode (0 shift, 1 ring), feedback, spread, mix.
  static constexpr size_t ROWS = 5;

  void prepare(float sample_rate, uint32_t /*max_block*/) override { sample_rate_ = sample_rate; }
  void reset() override;
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;

 private:
  // The four chains (A left, A right, B left, B right) side by side, one lane each: every
  // section's two-sample histories of input and output.
  struct Chains {
    std::array<Lanes, 4> x1{}, x2{}, y1{}, y2{};
    Lanes tick(Lanes in);
  };
  void ring(float* l, float* r, size_t n, float inc, float feedback, float mix);
  template <bool FEEDBACK>
  void shift(float* l, float* r, size_t n, float inc, float feedback, float spread, float mix);

  Chains chains_{};
  std::array<float, 2> a_late_{}, last_{};
  float sample_rate_ = 48000.0f;
  float phase_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
