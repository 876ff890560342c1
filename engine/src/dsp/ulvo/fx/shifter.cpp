#include "dsp/ulvo/fx/shifter.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/biquad.h"

namespace plenvor::dsp::ulvo::fx {
namespace {

// The oscillator's phase moved by one frame's increment and kept in [0, 1); |inc| stays below 1.
float advance(float phase, float inc) {
  phase += inc;
  phase = phase >= 1.0f ? phase - 1.0f : phase;
  return phase < 0.0f ? phase + 1.0f : phase;
}

}  // namespace

Lanes Shifter::Chains::tick(Lanes in) {
  static constexpr std::array<Lanes, 4> COEFFICIENTS = {
      Lanes{CHAIN_A[0], CHAIN_A[0], CHAIN_B[0], CHAIN_B[0]}, Lanes{CHAIN_A[1], CHAIN_A[1], CHAIN_B[1], CHAIN_B[1]},
      Lanes{CHAIN_A[2], CHAIN_A[2], CHAIN_B[2], CHAIN_B[2]}, Lanes{CHAIN_A[3], CHAIN_A[3], CHAIN_B[3], CHAIN_B[3]}};
  for (size_t j = 0; j < 4; ++j) {
    const Lanes out = COEFFICIENTS[j] * (in + y2[j]) - x2[j];
    x2[j] = x1[j];
    x1[j] = in + 1e-20f;
    y2[j] = y1[j];
    y1[j] = out + 1e-20f;
    in = out;
  }
  return in;
}

void Shifter::reset() {
  chains_ = {};
  a_late_.fill(0.0f);
  last_.fill(0.0f);
  phase_ = 0.0f;
}

void Shifter::ring(float* l, float* r, size_t n, float inc, float feedback, float mix) {
  float phase = phase_, yl = last_[0], yr = last_[1];
  for (size_t k = 0; k < n; ++k) {
    phase = advance(phase, inc);
    const float s = sin_turns(phase);
    yl = s * (feedback * yl + l[k]);
    yr = s * (feedback * yr + r[k]);
    l[k] += mix * (yl - l[k]);
    r[k] += mix * (yr - r[k]);
  }
  phase_ = phase;
  last_ = {yl, yr};
}

// Each channel: chain A's output one frame late against chain B's output now are 90 degrees
// apart over the audio band, so mixing them with a quadrature oscillator keeps one sideband.
// Without feedback one frame's input does not wait for the last frame's output.
template <bool FEEDBACK>
void Shifter::shift(float* l, float* r, size_t n, float inc, float feedback, float spread, float mix) {
  float phase = phase_;
  const float right_sine = 1.0f - 2.0f * spread;
  for (size_t k = 0; k < n; ++k) {
    phase = advance(phase, inc);
    const Lanes sines = sin_turns(Lanes{phase, phase + 0.25f, 0.0f, 0.0f});
    const float s = sines[0], c = sines[1];
    const float xl = FEEDBACK ? l[k] + feedback * last_[0] : l[k];
    const float xr = FEEDBACK ? r[k] + feedback * last_[1] : r[k];
    const Lanes ab = chains_.tick(Lanes{xl, xr, xl, xr});
    const float yl = a_late_[0] * c + ab[2] * s;
    const float yr = a_late_[1] * c + right_sine * ab[3] * s;
    a_late_ = {ab[0], ab[1]};
    last_ = {yl, yr};
    l[k] += mix * (yl - l[k]);
    r[k] += mix * (yr - r[k]);
  }
  phase_ = phase;
}

void Shifter::run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS || !(sample_rate_ > 0.0f)) return;
  const size_t n = std::min(left.size(), right.size());
  const float inc = std::clamp(rows[0] / sample_rate_, -0.5f, 0.5f);
  if (rows[1] > 0.5f)
    ring(left.data(), right.data(), n, inc, rows[2], rows[4]);
  else if (rows[2] != 0.0f)
    shift<true>(left.data(), right.data(), n, inc, rows[2], rows[3], rows[4]);
  else
    shift<false>(left.data(), right.data(), n, inc, rows[2], rows[3], rows[4]);
  // A fault in the input must not circulate in the feedback or the chains for good.
  if (!(is_finite(last_[0] + last_[1] + a_late_[0] + a_late_[1]) && phase_ >= 0.0f && phase_ < 1.0f)) reset();
}

}  // namespace plenvor::dsp::ulvo::fx
