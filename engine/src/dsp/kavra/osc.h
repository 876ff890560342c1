// The analog-style voice's sound sources, run once per oversampled sub-sample: the band-limited
// oscillator (polynomial step and ramp residuals, hard-sync correction), the sub oscillator, the
// noise source, and the soft saturator shared by the filter, drives, echo loop and output clip.
// Every increment is in cycles per sample of the rate the caller runs them at.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/approx.h"

namespace plenvor::dsp::kavra::osc {

inline float frac(float x) { return x - std::floor(x); }

// The fractional part of x in [0, 2), without a library call.
inline float wrap1(float x) { return x >= 1.0f ? x - 1.0f : x; }

// Band-limited step residual at phase t for increment dt (comparisons strict).
inline float blep(float t, float dt) {
  if (t < dt) {
    const float u = 1.0f - t / dt;
    return -u * u;
  }
  if (t > 1.0f - dt) {
    const float u = (t - 1.0f) / dt + 1.0f;
    return u * u;
  }
  return 0.0f;
}

// Band-limited ramp residual at phase t for increment dt.
inline float blamp(float t, float dt) {
  if (t < dt) {
    const float u = 1.0f - t / dt;
    return u * u * u * (1.0f / 6.0f);
  }
  if (t > 1.0f - dt) {
    const float u = (t - 1.0f) / dt + 1.0f;
    return u * u * u * (1.0f / 6.0f);
  }
  return 0.0f;
}

// For the code shared by one phase and four: a pick by a comparison, and |x|.
inline float select(bool c, float a, float b) { return c ? a : b; }
inline Lanes select(LaneMask c, float a, float b) { return c ? splat(a) : splat(b); }
inline float magnitude(float x) { return std::abs(x); }
inline Lanes magnitude(Lanes x) { return abs_lanes(x); }

// blep, blamp and wrap1 for four phases at once, lane by lane the same arithmetic.
inline Lanes wrap1(Lanes x) { return x >= 1.0f ? x - 1.0f : x; }

// Most sub-samples lie away from both edges, where the residuals are 0: their divisions are skipped.
inline Lanes blep(Lanes t, float dt) {
  const LaneMask after = t < dt, before = t > 1.0f - dt;
  if (!any_lane(after | before)) return Lanes{};
  const Lanes rising = 1.0f - t / dt, falling = (t - 1.0f) / dt + 1.0f;
  return after ? -rising * rising : before ? falling * falling : Lanes{};
}

inline Lanes blamp(Lanes t, float dt) {
  const LaneMask after = t < dt, before = t > 1.0f - dt;
  if (!any_lane(after | before)) return Lanes{};
  const Lanes rising = 1.0f - t / dt, falling = (t - 1.0f) / dt + 1.0f;
  return after ? rising * rising * rising * (1.0f / 6.0f) : before ? falling * falling * falling * (1.0f / 6.0f) : Lanes{};
}

// x(x² + 27)/(9x² + 27) held to [-1, 1]; ±1 outright beyond |x| = 4.97 (and for infinities).
inline float soft_sat(float x) {
  if (x > 4.97f) return 1.0f;
  if (x < -4.97f) return -1.0f;
  const float x2 = x * x;
  const float y = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
  return y > 1.0f ? 1.0f : y < -1.0f ? -1.0f : y;
}

// The weights of a wave's three parts and the pulse's duty cycle (fraction of the cycle at +1).
struct WaveMix {
  float tri = 0.0f;
  float saw = 0.0f;
  float pulse = 0.0f;
  float width = 0.5f;
};

// The mix of wave `wave` (0 triangle, 1 sharktooth, 2 saw, 3 square, 4 wide pulse, 5 narrow
// pulse, 6 and above the variable sweep) at shape control `shape` (0..1) with pulse-width offset
// `pwm`.
WaveMix shape_of(int wave, float shape, float pwm);

// The wave without band limiting at phase p (the modulation source's and hard sync's view).
inline float naive(const WaveMix& m, float p) {
  float v = 0.0f;
  if (m.saw > 0.0f) v += m.saw * (2.0f * p - 1.0f);
  if (m.pulse > 0.0f) v += m.pulse * ((p < m.width ? 1.0f : -1.0f) - (2.0f * m.width - 1.0f));
  if (m.tri > 0.0f) v += m.tri * (1.0f - 4.0f * std::abs(p - 0.5f));
  return v;
}

struct Osc {
  float phase = 0.0f;    // [0, 1)
  bool pending = false;  // a hard-sync correction is due on the next value()
  float jump = 0.0f;     // its height: value at phase 0 minus value just before the reset
  float frac = 0.0f;     // where in the sub-sample the reset happened, in increments

  // The band-limited output at the present phase; neither advances the phase nor clears pending.
  float value(const WaveMix& m, float dt) const {
    float v = parts(m, phase, dt);
    if (pending) {
      const float r = 1.0f - frac > 0.0f ? 1.0f - frac : 0.0f;
      v += -0.5f * jump * r * r;
    }
    return v;
  }

  // The outputs of four sub-samples in a row, the phase advancing after each, as value and
  // advance would give them one by one; for a stretch without a pending correction.
  Lanes next_four(const WaveMix& m, float dt) {
    Lanes p;
    for (int k = 0; k < 4; ++k) {
      p[k] = phase;
      advance(dt);
    }
    return parts(m, p, dt);
  }

  // The saw, pulse and triangle parts at phase p (one phase or four).
  template <class P>
  static P parts(const WaveMix& m, P p, float dt) {
    P v = P{} + 0.0f;
    if (m.saw > 0.0f) v += m.saw * (2.0f * p - 1.0f - blep(p, dt));
    if (m.pulse > 0.0f) {
      const float lo = dt < 0.49f ? dt : 0.49f;
      const float w = m.width < lo ? lo : m.width > 1.0f - lo ? 1.0f - lo : m.width;
      const P s = select(p < w, 1.0f, -1.0f);
      v += m.pulse * (s + blep(p, dt) - blep(wrap1(p + 1.0f - w), dt) - (2.0f * w - 1.0f));
    }
    if (m.tri > 0.0f)
      v += m.tri * (1.0f - 4.0f * magnitude(p - 0.5f) + 8.0f * dt * (blamp(p, dt) - blamp(wrap1(p + 0.5f), dt)));
    return v;
  }

  // phase += dt, wrapped into [0, 1). True when the sum reached 1 (a new cycle began).
  bool advance(float dt) { return wrap(phase, dt); }

  static bool wrap(float& phase, float dt) {
    phase += dt;
    if (phase < 1.0f) return false;
    phase -= 1.0f;
    if (phase >= 1.0f) phase -= std::floor(phase);
    return true;
  }
};

// Osc 2 reset by osc 1 within this sub-sample: `master_phase` and `dt1` are osc 1's phase after
// its wrap and its increment; `slave` has already advanced by dt2 and plays mix `m`.
void hard_sync(Osc& slave, const WaveMix& m, float dt2, float master_phase, float dt1);

struct SubOsc {
  float phase = 0.0f;

  // Square (band-limited) or sine; then the phase advances.
  float next(bool sine, float dt) {
    const float p = phase;
    const float v = sine ? sin_turns(p)
                         : (p < 0.5f ? 1.0f : -1.0f) + blep(p, dt) - blep(wrap1(p + 0.5f), dt);
    Osc::wrap(phase, dt);
    return v;
  }
};

struct Noise {
  uint32_t seed = 12648431;
  float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;  // pink filter states; they advance only for pink

  float next(bool pink) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    const float w = 2.0f * (static_cast<float>(seed) * 2.3283064e-10f) - 1.0f;
    if (!pink) return 0.7f * w;
    b0 = 0.99765f * b0 + 0.099046f * w;
    b1 = 0.963f * b1 + 0.2965164f * w;
    b2 = 0.57f * b2 + 1.0526913f * w;
    return (b0 + b1 + b2 + 0.1848f * w) * 0.25f * 2.2f;
  }
};

}  // namespace plenvor::dsp::kavra::osc
