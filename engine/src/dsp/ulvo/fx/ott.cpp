#include "dsp/ulvo/fx/ott.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"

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
  attack_ms_ = release_ms_ = NAN;
  low_split_.set(sample_rate, 120.0f, 0.707f);
  high_split_.set(sample_rate, 2500.0f, 0.707f);
}

void Ott::reset() {
  low_split_.reset();
  high_split_.reset();
  env_.fill(FLOOR_DB);
}

void Ott::process(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
                  float mix) {
  for (size_t at = 0; at < n; at += UNIT_BLOCK)
    chunk(left + at, right + at, std::min(n - at, UNIT_BLOCK), amount, attack_ms, release_ms, makeup, mix);
}

namespace {

// The steps below go inline into both builds of the passes.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

// The gain law in dB, lane by lane.
template <class V>
ALWAYS_INLINE V law_any(V x) {
  const V none = {};
  V up = -34.0f - x;
  up = up > 0.0f ? up * 0.6f : none;
  up = up < 18.0f ? up : none + 18.0f;
  V fade = (x + 80.0f) / 20.0f;
  fade = fade > 0.0f ? fade : none;
  fade = fade < 1.0f ? fade : none + 1.0f;
  const V over = x + 16.0f;
  return up * fade + (over > 0.0f ? over : none) * -0.75f;
}

ALWAYS_INLINE Wide join(Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }

// Eight frames of the splits, channel by channel, from first and upper (whose lanes are low left,
// low right, above left, above right; and mid and high).
struct Bands {
  Wide low_l, low_r, mid_l, mid_r, high_l, high_r;

  ALWAYS_INLINE Bands(const Lanes* first, const Lanes* upper) {
    Lanes part[2][6];
    for (size_t h = 0; h < 2; ++h) {
      Lanes* v = part[h];
      const Lanes* f = first + 4 * h;
      const Lanes* u = upper + 4 * h;
      Lanes above_l = f[2], above_r = f[3];
      v[0] = f[0], v[1] = f[1], v[2] = u[0], v[3] = u[1], v[4] = u[2], v[5] = u[3];
      transpose_lanes(v[0], v[1], above_l, above_r);
      transpose_lanes(v[2], v[3], v[4], v[5]);
    }
    low_l = join(part[0][0], part[1][0]), low_r = join(part[0][1], part[1][1]);
    mid_l = join(part[0][2], part[1][2]), mid_r = join(part[0][3], part[1][3]);
    high_l = join(part[0][4], part[1][4]), high_r = join(part[0][5], part[1][5]);
  }
};

// The level in dB of the louder channel of a band, the floor for silence (and NaN).
ALWAYS_INLINE Wide peak_db(Wide l, Wide r) {
  const WideInt no_sign = WideInt{} + 0x7fffffff;
  const Wide a = reinterpret_cast<Wide>(reinterpret_cast<WideInt>(l) & no_sign);
  const Wide b = reinterpret_cast<Wide>(reinterpret_cast<WideInt>(r) & no_sign);
  Wide peak = a > b ? a : b;
  peak = peak > 1e-9f ? peak : wide(1e-9f);
  return DB_PER_LOG2 * log2_any(peak);
}

// The band levels of `whole` frames (a multiple of eight) into rows.
PLENVOR_AVX2_CLONES void levels(const Lanes* first, const Lanes* upper, size_t whole, float (*rows)[UNIT_BLOCK]) {
  for (size_t k = 0; k < whole; k += 8) {
    const Bands f(first + k, upper + k);
    store_wide(rows[0] + k, peak_db(f.low_l, f.low_r));
    store_wide(rows[1] + k, peak_db(f.mid_l, f.mid_r));
    store_wide(rows[2] + k, peak_db(f.high_l, f.high_r));
  }
}

// The linear gains at the envelopes in rows, in their place.
PLENVOR_AVX2_CLONES void gains(float (*rows)[UNIT_BLOCK], size_t whole, float amount) {
  for (size_t b = 0; b < Ott::BANDS; ++b)
    for (size_t k = 0; k < whole; k += 8)
      store_wide(rows[b] + k, exp2_any(amount * law_any(load_wide(rows[b] + k)) * LOG2_PER_DB));
}

// The bands summed at their gains and mixed into the n frames of left and right.
struct Mix {
  float makeup, mix;
};
PLENVOR_AVX2_CLONES void mix_in(const Lanes* first, const Lanes* upper, const float (*g)[UNIT_BLOCK], Mix m,
                                float* left, float* right, size_t n) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const Bands f(first + k, upper + k);
    const Wide g0 = load_wide(g[0] + k), g1 = load_wide(g[1] + k), g2 = load_wide(g[2] + k);
    const Wide sum_l = f.low_l * g0 + f.mid_l * g1 + f.high_l * g2;
    const Wide sum_r = f.low_r * g0 + f.mid_r * g1 + f.high_r * g2;
    const Wide l = load_wide(left + k), r = load_wide(right + k);
    store_wide(left + k, l + m.mix * (m.makeup * sum_l - l));
    store_wide(right + k, r + m.mix * (m.makeup * sum_r - r));
  }
  for (; k < n; ++k) {
    const float sum_l = first[k][0] * g[0][k] + upper[k][0] * g[1][k] + upper[k][2] * g[2][k];
    const float sum_r = first[k][1] * g[0][k] + upper[k][1] * g[1][k] + upper[k][3] * g[2][k];
    left[k] += m.mix * (m.makeup * sum_l - left[k]);
    right[k] += m.mix * (m.makeup * sum_r - right[k]);
  }
}

}  // namespace

// The envelopes take the levels' place, in runs of four frames turned from rows into frames and
// back; the padding frames run on too, so the envelope kept is the one at frame n - 1.
void Ott::follow(float (*rows)[UNIT_BLOCK], size_t whole, size_t n, float attack_ms, float release_ms) {
  // Designed again only when a time changes (NaN never matches, so a NaN time is redesigned each time).
  if (!(attack_ms == attack_ms_ && release_ms == release_ms_)) {
    attack_ms_ = attack_ms, release_ms_ = release_ms;
    for (size_t b = 0; b < BANDS; ++b) {
      attack_[b] = coefficient(BAND_SPEED[b], attack_ms, sample_rate_);
      release_[b] = coefficient(BAND_SPEED[b], release_ms, sample_rate_);
    }
  }
  const Lanes attack = attack_, release = release_;
  Lanes env = {env_[0], env_[1], env_[2], 0.0f};
  const auto step = [&](Lanes& level) {
    env = level + (env - level) * (level > env ? attack : release);
    level = env;
  };
  for (size_t k = 0; k < whole; k += 4) {
    Lanes a = load_lanes(rows[0] + k), b = load_lanes(rows[1] + k), c = load_lanes(rows[2] + k), d = {};
    transpose_lanes(a, b, c, d);
    step(a), step(b), step(c), step(d);
    transpose_lanes(a, b, c, d);
    store_lanes(rows[0] + k, a), store_lanes(rows[1] + k, b), store_lanes(rows[2] + k, c);
  }
  for (size_t b = 0; b < BANDS; ++b) {
    const float last = rows[b][n - 1];
    env_[b] = last == last ? last : FLOOR_DB;
  }
}

// In passes over the chunk, each band's values side by side in rows: the levels eight frames at a
// time, the envelopes frame by frame (the one serial step), then the gains and the mix eight
// frames at a time again. The passes that run at full width are built for AVX2 as well.
void Ott::chunk(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
                float mix) {
  static_assert(UNIT_BLOCK % 8 == 0, "chunks pad to whole eight-lane vectors");
  Lanes first[UNIT_BLOCK], upper[UNIT_BLOCK];
  three_band_run(low_split_, nullptr, high_split_, left, right, n, first, nullptr, upper);
  const size_t whole = whole_wide(n);
  for (size_t k = n; k < whole; ++k) first[k] = upper[k] = splat(0.0f);
  // Per band: the levels, then in their place the envelopes, then the gains.
  float rows[BANDS][UNIT_BLOCK];
  levels(first, upper, whole, rows);
  follow(rows, whole, n, attack_ms, release_ms);
  gains(rows, whole, amount);
  mix_in(first, upper, rows, {makeup, mix}, left, right, n);
  low_split_.recover();
  high_split_.recover();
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
