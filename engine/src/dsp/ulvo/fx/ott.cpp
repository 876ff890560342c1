#include "dsp/ulvo/fx/ott.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"

namespace plenvor::dsp::ulvo::fx {
namespace {

constexpr float DB_PER_LOG2 = 6.0205999f;     // 20 log10(2)
constexpr float LOG2_PER_DB = 0.16609640f;    // log2(10) / 20
constexpr float BAND_SPEED[3] = {3.0f, 1.0f, 0.4f};  // the low band slower, the high band faster

float coefficient(float factor, float ms, float sample_rate) {
  return std::exp(-1.0f / (std::max(factor * ms, 0.01f) * 0.001f * sample_rate));
}

}  // namespace

float Ott::law(float x) {
  const float up = std::min(std::max(-34.0f - x, 0.0f) * 0.6f, 18.0f) * std::clamp((x + 80.0f) / 20.0f, 0.0f, 1.0f);
  const float down = std::max(x + 16.0f, 0.0f) * -0.75f;
  return up + down;
}

void Ott::set(float sample_rate) {
  sample_rate_ = sample_rate;
  low_split_.set(sample_rate, 120.0f, 0.707f);
  high_split_.set(sample_rate, 2500.0f, 0.707f);
}

void Ott::reset() {
  low_split_.reset();
  high_split_.reset();
  env_ = splat(FLOOR_DB);
  shown_.fill(FLOOR_DB);
}

namespace {

// The gain law over the three bands' envelopes at once.
Lanes law_lanes(Lanes x) {
  Lanes up = -34.0f - x;
  up = up > 0.0f ? up * 0.6f : splat(0.0f);
  up = up < 18.0f ? up : splat(18.0f);
  Lanes fade = (x + 80.0f) / 20.0f;
  fade = fade > 0.0f ? fade : splat(0.0f);
  fade = fade < 1.0f ? fade : splat(1.0f);
  const Lanes over = x + 16.0f;
  return up * fade + (over > 0.0f ? over : splat(0.0f)) * -0.75f;
}

}  // namespace

void Ott::process(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
                  float mix) {
  for (size_t at = 0; at < n; at += UNIT_BLOCK)
    chunk(left + at, right + at, std::min(n - at, UNIT_BLOCK), amount, attack_ms, release_ms, makeup, mix);
}

void Ott::chunk(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
                float mix) {
  Lanes attack, release;
  for (size_t b = 0; b < BANDS; ++b) {
    attack[b] = coefficient(BAND_SPEED[b], attack_ms, sample_rate_);
    release[b] = coefficient(BAND_SPEED[b], release_ms, sample_rate_);
  }
  attack[3] = release[3] = 0.0f;
  Lanes first[UNIT_BLOCK], upper[UNIT_BLOCK];
  three_band_run(low_split_, nullptr, high_split_, left, right, n, first, nullptr, upper);
  Lanes env = env_;
  for (size_t k = 0; k < n; ++k) {
    // Lanes of first: low left, low right, above left, above right; of upper: mid and high.
    const Lanes a = abs_lanes(first[k]), u = abs_lanes(upper[k]);
    Lanes peak = {a[0] > a[1] ? a[0] : a[1], u[0] > u[1] ? u[0] : u[1], u[2] > u[3] ? u[2] : u[3], 1.0f};
    peak = peak > 1e-9f ? peak : splat(1e-9f);
    const Lanes level = DB_PER_LOG2 * log2_lanes(peak);
    env = level + (env - level) * (level > env ? attack : release);
    const Lanes g = exp2_lanes(amount * law_lanes(env) * LOG2_PER_DB);
    const float sum_l = first[k][0] * g[0] + upper[k][0] * g[1] + upper[k][2] * g[2];
    const float sum_r = first[k][1] * g[0] + upper[k][1] * g[1] + upper[k][3] * g[2];
    left[k] += mix * (makeup * sum_l - left[k]);
    right[k] += mix * (makeup * sum_r - right[k]);
  }
  low_split_.recover();
  high_split_.recover();
  env = env == env ? env : splat(FLOOR_DB);
  env_ = env;
  for (size_t b = 0; b < BANDS; ++b) shown_[b] = env[b];
}

void OttUnit::run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS) return;
  amount_ = rows[0];
  ott_.process(left.data(), right.data(), std::min(left.size(), right.size()), rows[0], rows[1], rows[2],
               std::pow(10.0f, rows[3] / 20.0f), rows[4]);
}

void OttUnit::meters(std::span<float, 8> out) const {
  for (size_t b = 0; b < Ott::BANDS; ++b) {
    out[b] = ott_.envelopes()[b];
    out[3 + b] = Ott::gain_db(ott_.envelopes()[b], amount_);
  }
}

}  // namespace plenvor::dsp::ulvo::fx
