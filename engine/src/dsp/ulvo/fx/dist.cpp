/*
 * Shapes each channel through a high-pass, a curve, a low-pass and a DC blocker, then blends the
 * result with the dry signal. `run` designs the filters when their rows move and builds one hold
 * pattern for both channels, `channel` runs the chain and `shape` applies the curve. Filter, hold
 * and DC states belong to a channel, while the hold phase and the two envelopes are shared, so
 * both sides step and change level together. `dist_shape` repeats the formulas for single values,
 * so a change to a curve has to be made in both places.
 */
#include "dsp/ulvo/fx/dist.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/builtin/saturator_shape.h"
#include "dsp/color/saturator/shape.h"

namespace plenvor::dsp::ulvo::fx {
namespace {

constexpr float ASYM_OFFSET = 0.46581197f;  // soft(0.5): the asymmetric curve is 0 at 0

// The drive's shared quantities.
struct Drive {
  // Members initialise in declaration order, and `comp` needs `g` as `fold` needs `comp`. At 24 dB
  // the gain is about 15.8, `comp` 0.25, `fold` stops at its floor of 0.35 and `levels` is about
  // 51; at 0 dB they are 1, 1, 1 and 4096.
  explicit Drive(float drive_db)
      : g(std::pow(10.0f, drive_db / 20.0f)),
        comp(1.0f / std::sqrt(g)),
        fold(std::max(comp, 0.35f)),
        levels(std::exp2(12.0f - 9.5f * drive_db / 36.0f)) {}
  float g, comp, fold, levels;
};

float soft(float t) { return t * (t * t + 27.0f) / (9.0f * t * t + 27.0f); }

// Halves away from zero; NaN stays NaN and values far past any step pass unchanged.
float round_away(float v) {
  // Written as a negated test so that NaN leaves here too: converting NaN or an out-of-range float
  // to an integer is undefined.
  if (!(std::fabs(v) < 4194304.0f)) return v;
  return static_cast<float>(static_cast<int32_t>(v + (v < 0.0f ? -0.5f : 0.5f)));
}

// (t + 1) folded into [0, 4) as a remainder with the sign of the dividend, plus 4 when negative.
float fold_turn(float t) {
  // A huge input returns 1, which `folded` turns into 0, so it comes out silent.
  if (!(std::fabs(t) < 4194304.0f)) return t == t ? 1.0f : t;
  const float r = t - 4.0f * static_cast<float>(static_cast<int32_t>(t * 0.25f));
  return r < 0.0f ? r + 4.0f : r;
}

float folded(float r) { return r < 2.0f ? r - 1.0f : 3.0f - r; }

}  // namespace

float dist_shape(uint64_t type, float x, float drive_db) {
  const Drive d(drive_db);
  const float u = d.g * x;
  switch (type) {
    case SOFT:
    case TUBE:
    case HARD:
    case FUZZ: return builtin::saturator_shape(static_cast<uint8_t>(type), u) * d.comp;
    case FOLD: {
      float r = std::fmod(u + 1.0f, 4.0f);
      if (r < 0.0f) r += 4.0f;
      return folded(r) * d.fold;
    }
    case BITCRUSH: return std::round(x * d.levels) / d.levels;
    case DIODE:
      return (u > 0.0f ? 1.0f - std::exp(-1.6f * u) : 1.2f * soft(std::clamp(u / 2.0f, -3.0f, 3.0f))) * d.comp;
    case SINE_FOLD: return std::sin(u * 1.5707963f) * d.fold;
    case DOWNSAMPLE: return x;
    default: return (soft(std::clamp(u + 0.5f, -3.0f, 3.0f)) - ASYM_OFFSET) * d.comp * 1.2f;
  }
}

void Dist::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  // Cleared so that the next `run` designs the filters for the new rate, unless both rows are 0.
  tone_hz_ = pre_hz_ = 0.0f;
  reset();
}

void Dist::reset() {
  for (Channel& c : ch_) {
    c.tone.reset();
    c.pre.reset();
    c.held = c.dc = 0.0f;
  }
  phase_ = env_in_ = env_out_ = 0.0f;
}

void Dist::meters(std::span<float, 8> out) const {
  out[0] = env_in_;
  out[1] = env_out_;
}

// The curve over a run of pre-filtered samples; bitcrush and downsample take a new value only on
// the frames marked `take` and hold it in between.
void Dist::shape(uint64_t type, float drive_db, const bool* take, const float* y, float* s, Channel& c,
                 size_t n) const {
  const Drive d(drive_db);
  // Relies on the enum order: the four curves up to FUZZ share the block shaper and must keep the
  // lowest values.
  if (type <= FUZZ) {
    float u[UNIT_BLOCK];
    for (size_t k = 0; k < n; ++k) u[k] = d.g * y[k];
    color::saturator::shape_run(static_cast<uint8_t>(type), {u, n}, s);
    for (size_t k = 0; k < n; ++k) s[k] *= d.comp;
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    const float u = d.g * y[k];
    switch (type) {
      case FOLD: s[k] = folded(fold_turn(u + 1.0f)) * d.fold; break;
      case BITCRUSH:
        if (take[k]) c.held = round_away(y[k] * d.levels) / d.levels;
        s[k] = c.held;
        break;
      case DIODE:
        // 2.3083121 is 1.6 / ln 2, which turns the exp(-1.6 u) of `dist_shape` into a power of
        // two.
        s[k] = (u > 0.0f ? 1.0f - exp2_fast(-2.3083121f * u) : 1.2f * soft(std::clamp(u * 0.5f, -3.0f, 3.0f))) * d.comp;
        break;
      case SINE_FOLD: s[k] = sin_turns(u * 0.25f) * d.fold; break;
      case DOWNSAMPLE:
        if (take[k]) c.held = y[k];
        s[k] = c.held;
        break;
      default: s[k] = (soft(std::clamp(u + 0.5f, -3.0f, 3.0f)) - ASYM_OFFSET) * d.comp * 1.2f;
    }
  }
}

// One channel's wet signal: the pre high-pass (skipped at 25 Hz and below), the curve, the tone
// low-pass and a DC blocker, plus the low band the high-pass took out, added back clean.
void Dist::channel(uint64_t type, float drive_db, float pre_hz, const bool* take, float* x, float* wet,
                   Channel& c, size_t n) const {
  float y[UNIT_BLOCK] = {}, s[UNIT_BLOCK] = {};
  const bool pre = pre_hz > 25.0f;
  // With the high-pass bypassed y equals x, so the low band added back below is zero.
  for (size_t k = 0; k < n; ++k) y[k] = pre ? c.pre.tick(x[k]) : x[k];
  shape(type, drive_db, take, y, s, c, n);
  // One-pole coefficient for a 12 Hz corner; `c.dc` follows the slow average that is then
  // subtracted.
  const float c_dc = 1.0f - std::exp(-6.2831853f * 12.0f / sample_rate_);
  for (size_t k = 0; k < n; ++k) {
    const float z = c.tone.tick(s[k]);
    c.dc += (z - c.dc) * c_dc;
    wet[k] = (z - c.dc) + (x[k] - y[k]);
  }
  c.tone.recover();
  c.pre.recover();
  // The average feeds itself, so one NaN would otherwise silence or corrupt every later block.
  if (!is_finite(c.dc)) c.dc = 0.0f;
  if (!is_finite(c.held)) c.held = 0.0f;
}

void Dist::run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS || sample_rate_ <= 0.0f) return;
  const size_t n = std::min({left.size(), right.size(), UNIT_BLOCK});
  // Negative and NaN rows select type 0, and the cap keeps the conversion to an integer in range.
  const uint64_t type = rows[0] > 0.0f ? static_cast<uint64_t>(std::min(rows[0], 255.0f)) : 0;
  const float drive_db = rows[1], tone_hz = rows[2], mix = rows[3], pre_hz = rows[4], dynamics = rows[5];
  if (tone_hz != tone_hz_ || pre_hz != pre_hz_) {
    tone_hz_ = tone_hz;
    pre_hz_ = pre_hz;
    for (Channel& c : ch_) {
      c.tone.set(FilterKind::LowPass, sample_rate_, tone_hz, 0.707f, 0.0f);
      c.pre.set(FilterKind::HighPass, sample_rate_, pre_hz, 0.707f, 0.0f);
    }
  }
  // Frames between new values, scaled so the hold lasts about as long at any rate. At 48 kHz and
  // 36 dB it is 61 for downsample and 25 for the others; at 0 dB it is 1, so every frame is taken.
  const float period = (type == DOWNSAMPLE ? 60.0f : 24.0f) * (drive_db / 36.0f) * sample_rate_ / 48000.0f + 1.0f;
  bool take[UNIT_BLOCK] = {};
  float phase = phase_;
  for (size_t k = 0; k < n; ++k) {
    const float t = phase + 1.0f;
    take[k] = t >= period;
    // Carrying the remainder lets fractional periods average out: a period of 2.5 takes a value
    // after 3 frames, then after 2.
    phase = take[k] ? t - period : t;
  }
  phase_ = is_finite(phase) ? phase : 0.0f;

  float wet_l[UNIT_BLOCK], wet_r[UNIT_BLOCK];
  channel(type, drive_db, pre_hz, take, left.data(), wet_l, ch_[0], n);
  channel(type, drive_db, pre_hz, take, right.data(), wet_r, ch_[1], n);

  const float c_env = 1.0f - std::exp(-1.0f / (0.02f * sample_rate_));
  for (size_t k = 0; k < n; ++k) {
    // Must read left and right before the mix below overwrites them with the output.
    env_in_ += (std::max(std::fabs(left[k]), std::fabs(right[k])) - env_in_) * c_env;
    env_out_ += (std::max(std::fabs(wet_l[k]), std::fabs(wet_r[k])) - env_out_) * c_env;
    if (dynamics > 0.0f) {
      // The floor avoids dividing by a silent output, and the clamp limits the correction to
      // between 0.05 and 8 times.
      const float ratio = std::clamp(env_in_ / std::max(env_out_, 0.00001f), 0.05f, 8.0f);
      // The ratio raised to the power `dynamics`: envelopes of 0.2 in and 0.8 out give 0.25, and a
      // `dynamics` of 0.5 makes that a gain of 0.5. The output envelope is taken before this gain,
      // so the gain doesn't chase itself.
      const float g = exp2_fast(dynamics * log2_fast(ratio));
      wet_l[k] *= g;
      wet_r[k] *= g;
    }
    left[k] += (wet_l[k] - left[k]) * mix;
    right[k] += (wet_r[k] - right[k]) * mix;
  }
  if (!is_finite(env_in_)) env_in_ = 0.0f;
  if (!is_finite(env_out_)) env_out_ = 0.0f;
}

}  // namespace plenvor::dsp::ulvo::fx
