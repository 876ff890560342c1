/*
 * Ducks the volume by gliding one gain toward a target, set either by a shape read at the tempo
 * cycle's phase or by the level of a sidechain key. Each run opens a clock span, picks the source,
 * hands the frames to run_keyed or run_tempo, then closes the span. Both paths share the gain, so
 * switching source does not jump, and both move it through the same glide step.
 */
#include "dsp/ulvo/fx/pump.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/ulvo/fx/divisions.h"
#include "dsp/ulvo/fx/row_index.h"

namespace plenvor::dsp::ulvo::fx {

namespace {
constexpr size_t TREMOLO = 6;

// y^p for y in [0, 1], four at a time (0 stays 0).
Lanes power(Lanes y, float p) {
  const Lanes r = exp2_lanes(p * log2_lanes(y));
  // Zero has no finite logarithm, so its lane is replaced; a NaN lane also becomes 0.
  return y > 0.0f ? r : splat(0.0f);
}

// pump_shape four phases at a time without library calls, for the per-frame loop (agrees to
// about 1e-6).
Lanes shape_lanes(size_t shape, Lanes x) {
  const Lanes zero = splat(0.0f), one = splat(1.0f);
  switch (shape) {
    case 0: {
      const Lanes y = 1.6f * x;
      return power(y < 1.0f ? y : one, 1.6f);
    }
    case 1: {
      const Lanes y = (x - 0.3f) * 4.0f;
      return y < 0.0f ? zero : (y > 1.0f ? one : y);
    }
    case 2:
      return x * x;
    case 3:
      return power(1.0f - x, 1.5f);
    case 4:
      // Equals sin²(πx), since the quarter turn makes the sine a cosine: x = 0.5 gives 0.5 + 0.5 =
      // 1.
      return 0.5f - 0.5f * sin_turns(x + 0.25f);
    case 5:
      return x < 0.5f ? one : zero;
    default:
      return 0.5f + 0.5f * sin_turns(x + 0.25f);
  }
}

// One frame of the gain's glide toward `target`, applied to both channels through the mix.
inline float apply(float gain, float target, float glide, float mix, float& l, float& r) {
  // The gain returned is the one before the mix, so moving the mix does not disturb the glide.
  gain += glide * (target - gain);
  const float g = 1.0f + mix * (gain - 1.0f);
  l *= g;
  r *= g;
  return gain;
}
}  // namespace

// Must stay in step with shape_lanes, which computes the same curves for the audio; a change to
// one alone makes the drawn shape differ from the heard one.
float pump_shape(size_t shape, float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  constexpr float PI = 3.14159265358979f;
  switch (std::min(shape, TREMOLO)) {
    case 0:
      return std::pow(std::min(1.6f * x, 1.0f), 1.6f);
    case 1:
      return std::clamp((x - 0.3f) * 4.0f, 0.0f, 1.0f);
    case 2:
      return x * x;
    case 3:
      return std::pow(1.0f - x, 1.5f);
    case 4: {
      const float s = std::sin(PI * x);
      return s * s;
    }
    case 5:
      return x < 0.5f ? 1.0f : 0.0f;
    default:
      return 0.5f * std::cos(2.0f * PI * x) + 0.5f;
  }
}

void Pump::reset() {
  gain_ = 1.0f;
  key_ = 0.0f;
  clock_.reset();
}

void Pump::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& ctx) {
  if (p.size() < 5) return;
  const size_t n = std::min(left.size(), right.size());
  const SongClock::Span span = clock_.begin(ctx.process, ctx.sample_rate);
  // Set ahead of the resting test so that the meter names the current source even when the call
  // returns early. A keyed call skips that test and keeps following the key.
  keyed_ = ctx.process.sidechain && p.size() >= 6 && p[5] > 0.5f;
  if (!keyed_ && resting(ctx.process, left, right)) return;
  gain_ = recovered(gain_);
  if (keyed_) {
    run_keyed(p, *ctx.process.sidechain, left.data(), right.data(), n, ctx.sample_rate);
  } else {
    run_tempo(p, span, left.data(), right.data(), n, ctx.sample_rate);
  }
  clock_.end(ctx.process, span, n);
}

void Pump::run_keyed(std::span<const float> p, const Sidechain& key, float* left, float* right, size_t n, float sr) {
  // Smooth 0 to 1 stretches the glide's time constant from 1.5 to 31.5 ms, and the key's release
  // below from 0.06 to 0.46.
  const float glide = 1.0f - std::exp(-1.0f / (sr * (p[3] * 0.03f + 0.0015f)));
  const float attack = time_coef(0.002f, sr), release = time_coef(0.4f * p[3] + 0.06f, sr);
  const float depth = p[2], mix = p[4];
  float env = recovered(key_), gain = gain_;
  for (size_t k = 0; k < n; ++k) {
    // A slice shorter than the block reads as silence past its end.
    const float kl = k < key.left.size() ? std::fabs(key.left[k]) : 0.0f;
    const float kr = k < key.right.size() ? std::fabs(key.right[k]) : 0.0f;
    env = follow(env, std::max(kl, kr), attack, release);
    // Full ducking is reached at an envelope of 0.25. With depth 0.8, an envelope of 0.1 gives a
    // target of 1 - 0.8 * 0.4 = 0.68.
    gain = apply(gain, 1.0f - depth * std::min(4.0f * env, 1.0f), glide, mix, left[k], right[k]);
  }
  key_ = env;
  gain_ = gain;
}

void Pump::run_tempo(std::span<const float> p, const SongClock::Span& span, float* left, float* right, size_t n,
                     float sr) {
  const float glide = 1.0f - std::exp(-1.0f / (sr * (p[3] * 0.03f + 0.0015f)));
  const double per_cycle = 1.0 / BEATS[std::max<size_t>(division(p[0]), 1)];
  const size_t shape = std::min(row_index(p[1], TREMOLO), TREMOLO);
  const float depth = p[2], mix = p[4];
  // The cycle phases first, then their levels four at a time, then the gain's glide frame by frame.
  float levels[UNIT_BLOCK + 4] = {};
  n = std::min(n, UNIT_BLOCK);
  for (size_t k = 0; k < n; ++k) {
    const double u = std::max(beat_at(span, k) * per_cycle, 0.0);
    // The whole cycles come off in double precision, before narrowing, so the phase stays fine far
    // into a song. With half-beat cycles, beat 3.25 is u = 6.5 and phase 0.5.
    levels[k] = std::clamp(static_cast<float>(u - static_cast<double>(static_cast<int64_t>(u))), 0.0f, 1.0f);
  }
  // The last group may reach past n: 61 frames touch levels 60 to 63, which the spare entries make
  // room for.
  for (size_t k = 0; k < n; k += 4) store_lanes(levels + k, shape_lanes(shape, load_lanes(levels + k)));
  float gain = gain_;
  // Level 1 leaves the volume alone and level 0 ducks by the full depth: depth 0.8 at level 0.25
  // aims for 0.4.
  for (size_t k = 0; k < n; ++k) gain = apply(gain, 1.0f - depth * (1.0f - levels[k]), glide, mix, left[k], right[k]);
  gain_ = gain;
}

void Pump::meters(std::span<float, 8> out) const {
  out[0] = gain_;
  out[1] = keyed_ ? 1.0f : 0.0f;
}

}  // namespace plenvor::dsp::ulvo::fx
