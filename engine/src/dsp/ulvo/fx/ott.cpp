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
  for (auto& s : sections_) {
    for (size_t i = 0; i < 2; ++i) {
      s[i].set(FilterKind::LowPass, sample_rate, 120.0f, 0.707f, 0.0f);
      s[2 + i].set(FilterKind::HighPass, sample_rate, 120.0f, 0.707f, 0.0f);
      s[4 + i].set(FilterKind::LowPass, sample_rate, 2500.0f, 0.707f, 0.0f);
      s[6 + i].set(FilterKind::HighPass, sample_rate, 2500.0f, 0.707f, 0.0f);
    }
  }
}

void Ott::reset() {
  for (auto& s : sections_)
    for (Biquad& b : s) b.reset();
  env_.fill(FLOOR_DB);
}

void Ott::process(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
                  float mix) {
  std::array<float, BANDS> attack, release;
  for (size_t b = 0; b < BANDS; ++b) {
    attack[b] = coefficient(BAND_SPEED[b], attack_ms, sample_rate_);
    release[b] = coefficient(BAND_SPEED[b], release_ms, sample_rate_);
  }
  float* io[2] = {left, right};
  for (size_t k = 0; k < n; ++k) {
    float band[2][BANDS];
    for (size_t c = 0; c < 2; ++c) {
      auto& s = sections_[c];
      const float x = io[c][k];
      const float above = s[3].tick(s[2].tick(x));
      band[c][0] = s[1].tick(s[0].tick(x));
      band[c][1] = s[5].tick(s[4].tick(above));
      band[c][2] = s[7].tick(s[6].tick(above));
    }
    float sum[2] = {0.0f, 0.0f};
    for (size_t b = 0; b < BANDS; ++b) {
      const float peak = std::max({std::fabs(band[0][b]), std::fabs(band[1][b]), 1e-9f});
      const float level = DB_PER_LOG2 * log2_fast(peak);
      const float c = level > env_[b] ? attack[b] : release[b];
      env_[b] = level + (env_[b] - level) * c;
      const float g = exp2_fast(amount * law(env_[b]) * LOG2_PER_DB);
      sum[0] += band[0][b] * g;
      sum[1] += band[1][b] * g;
    }
    for (size_t c = 0; c < 2; ++c) io[c][k] += mix * (makeup * sum[c] - io[c][k]);
  }
  for (auto& s : sections_)
    for (Biquad& b : s) b.recover();
  for (float& e : env_) e = e == e ? e : FLOOR_DB;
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
