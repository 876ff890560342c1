/*
 * Sweeps a chain of all-pass sections and blends it with the input. Each run works out
 * coefficients for the sweep phase at the block's two ends, and channel slides between them while
 * carrying its section states and feedback sample into the next call.
 */
#include "dsp/ulvo/fx/phaser.h"

#include <algorithm>
#include <cmath>

#include "dsp/biquad.h"

namespace plenvor::dsp::ulvo::fx {

void Phaser::reset() {
  for (auto& s : state_) s.fill(0.0f);
  last_.fill(0.0f);
  phase_ = 0.0f;
}

// The all-pass coefficient at sweep phase φ: the centre moved up to two octaves either way.
float Phaser::coefficient(float phase, float center_hz, float depth) const {
  // With a centre of 1000 Hz, depth 1 sweeps 250 to 4000 Hz and depth 0.5 sweeps 500 to 2000 Hz.
  float f = std::max(center_hz * std::exp2(2.0f * depth * std::sin(6.2831853f * phase)), 20.0f);
  // Stays below half the sample rate, where the tangent blows up.
  f = std::min(f, 0.45f * sample_rate_);
  const float t = std::tan(3.14159265f * f / sample_rate_);
  return (t - 1.0f) / (t + 1.0f);
}

void Phaser::channel(float* x, size_t n, size_t stages, float a0, float a1, float feedback, float mix, size_t ch) {
  auto& s = state_[ch];
  float last = last_[ch];
  // Needs n above zero, which run ensures. The last frame lands on a1, where the next block starts
  // at an unchanged rate and depth.
  const float step = (a1 - a0) / static_cast<float>(n);
  float a = a0;
  for (size_t k = 0; k < n; ++k) {
    a += step;
    float v = x[k] + feedback * last;
    for (size_t j = 0; j < stages; ++j) {
      const float y = a * v + s[j];
      s[j] = v - a * y + 1e-20f;
      v = y;
    }
    last = v;
    // Full mix is an even blend, because the notches come from dry and shifted signals cancelling.
    x[k] = (1.0f - 0.5f * mix) * x[k] + 0.5f * mix * v;
  }
  last_[ch] = last;
  // A non-finite value would circulate through the feedback for good.
  if (!is_finite(last)) {
    s.fill(0.0f);
    last_[ch] = 0.0f;
  }
}

void Phaser::run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS || !(sample_rate_ > 45.0f)) return;
  const size_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  const float rate = rows[0], depth = rows[1], center = rows[2], feedback = rows[3], mix = rows[4];
  // Fractions are dropped, so 5.7 gives 5; NaN fails both tests and gives 2.
  const size_t stages = rows[5] >= 8.0f ? 8 : (rows[5] > 2.0f ? static_cast<size_t>(rows[5]) : 2);
  const float p0 = phase_, p1 = p0 + rate * static_cast<float>(n) / sample_rate_;
  channel(left.data(), n, stages, coefficient(p0, center, depth), coefficient(p1, center, depth), feedback, mix, 0);
  channel(right.data(), n, stages, coefficient(p0 + 0.25f, center, depth), coefficient(p1 + 0.25f, center, depth),
          feedback, mix, 1);
  const float next = p1 - std::floor(p1);
  phase_ = next >= 0.0f && next < 1.0f ? next : 0.0f;
}

}  // namespace plenvor::dsp::ulvo::fx
