// The four-stage zero-delay-feedback ladder low-pass of the analog-style voice: one saturated
// input, four linear trapezoidal one-pole stages, feedback from the fourth. `response` is the
// linear ladder's magnitude, shared by the voice's documentation of its curve and the panel.
#pragma once

#include <array>
#include <cmath>

#include "dsp/kavra/osc.h"
#include "dsp/lanes.h"

namespace plenvor::dsp::kavra::ladder {

// Two doubles side by side in one 128-bit vector; arithmetic works lane by lane with the same
// IEEE results as scalar code.
using DoublePair = double __attribute__((vector_size(16)));

// Four doubles, for four cutoffs' coefficients at once.
using DoubleFour = double __attribute__((vector_size(32)));

// sin(π x / 2) for x in [0, 1], for two (or four) arguments at once: its Taylor series to the 17th
// power, within 1e-15 (relative) there, summed in pairs (a short dependency chain).
template <class V>
inline V sin_half_pi(V x) {
  const V a = 1.5707963267948966 * x, t = a * a, t2 = t * t, t4 = t2 * t2;
  constexpr double C1 = -1.0 / 6.0, C2 = 1.0 / 120.0, C3 = -1.0 / 5040.0, C4 = 1.0 / 362880.0,
                   C5 = -1.0 / 39916800.0, C6 = 1.0 / 6227020800.0, C7 = -1.0 / 1307674368000.0,
                   C8 = 1.0 / 355687428096000.0;
  const V low = (1.0 + C1 * t) + (C2 + C3 * t) * t2;
  const V high = (C4 + C5 * t) + (C6 + C7 * t) * t2;
  return a * (low + (high + C8 * t4) * t4);
}

// tan(π × clamp(cutoff/rate, 1e-6, 0.49)) in f64 (as sin(πr)/sin(π(1/2 - r)), both sines in one
// pass and without a library call), rounded to f32.
inline float warped(float cutoff, float rate) {
  double r = static_cast<double>(cutoff) * (1.0 / static_cast<double>(rate));
  r = r < 0.000001 ? 0.000001 : r > 0.49 ? 0.49 : r;
  const DoublePair s = sin_half_pi(DoublePair{2.0 * r, 1.0 - 2.0 * r});
  return static_cast<float>(s[0] / s[1]);
}

// warped for four cutoffs at once, lane by lane the same arithmetic.
inline Lanes warped_four(Lanes cutoff, float rate) {
  DoubleFour r = __builtin_convertvector(cutoff, DoubleFour) * (1.0 / static_cast<double>(rate));
  r = r < 0.000001 ? DoubleFour{} + 0.000001 : r > 0.49 ? DoubleFour{} + 0.49 : r;
  const DoubleFour up = sin_half_pi(2.0 * r), down = sin_half_pi(1.0 - 2.0 * r);
  return __builtin_convertvector(up / down, Lanes);
}

struct Ladder {
  double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;

  // One sample through the ladder with feedback k and bass compensation comp; the four taps
  // (6, 12, 18 and 24 dB per octave).
  std::array<float, 4> tick(float x, float cutoff, float rate, float k, float comp) {
    return tick_warped(x, warped(cutoff, rate), k, comp);
  }

  // What one cutoff, feedback and compensation make of the loop; computed again only when one of
  // them changes (a held envelope level leaves them alone).
  struct Tuned {
    double G = 0.0, G2 = 0.0, G3 = 0.0, G4 = 0.0, keep = 1.0, kd = 0.0, scale = 1.0, inv = 1.0, pull = 0.0;
  };
  static Tuned tune(float g_f, float k, float comp) {
    Tuned t;
    const double g = g_f;
    t.kd = k;
    // Three divisions side by side rather than one after another: 1/(1 + k G^4) = p^4/(p^4 + k g^4).
    const double p = 1.0 + g, p2 = p * p, p4 = p2 * p2, g2 = g * g;
    const double h = 1.0 / p;
    t.G = g / p;
    t.inv = p4 / (p4 + t.kd * (g2 * g2));
    t.G2 = t.G * t.G;
    t.G3 = t.G2 * t.G;
    t.G4 = t.G2 * t.G2;
    t.scale = 1.0 + t.kd * comp;
    t.pull = t.kd * h * t.inv;
    t.keep = 1.0 - t.G;
    return t;
  }

  // tune for four warped cutoffs sharing one feedback and compensation, lane by lane the same
  // arithmetic, into `out`.
  static void tune_four(Lanes g_f, float k, float comp, Tuned* out) {
    const DoubleFour g = __builtin_convertvector(g_f, DoubleFour);
    const double kd = k;
    const DoubleFour p = 1.0 + g, p2 = p * p, p4 = p2 * p2, g2 = g * g;
    const DoubleFour h = 1.0 / p, G = g / p;
    const DoubleFour inv = p4 / (p4 + kd * (g2 * g2));
    const DoubleFour G2 = G * G, G3 = G2 * G, G4 = G2 * G2;
    const DoubleFour pull = kd * h * inv, keep = 1.0 - G;
    for (int i = 0; i < 4; ++i)
      out[i] = {G[i], G2[i], G3[i], G4[i], keep[i], kd, 1.0 + kd * comp, inv[i], pull[i]};
  }

  // The same with g = warped(cutoff, rate) already known: a cutoff given afresh with each sample,
  // so the loop reads the states themselves.
  std::array<float, 4> tick_warped(float x, float g_f, float k, float comp) {
    return step<false>(x, tune(g_f, k, comp));
  }

  // The same with coefficients kept by the caller, which are often the last sample's.
  std::array<float, 4> tick_tuned(float x, const Tuned& t) { return step<true>(x, t); }

  void reset() {
    s1 = s2 = s3 = s4 = 0.0;
    b_ = {};
    last_G_ = 0.0;
    v_ = 0.0;
    split_ = false;
  }

  // The linear ladder's magnitude at `freq` for tap `tap` (0..3; above 3 gives the fourth).
  static float response(int tap, float freq, float cutoff, float rate, float k, float comp);

 private:
  // Arranged for short dependency chains. Each stage's output is its state's part plus G^i times
  // the saturated input v, and each new state is a part known before the saturator, b_i, plus
  // 2 G^i v. With coefficients kept by the caller the loop reads the states through the b_i and
  // the last v, so from one saturator to the next lies a single multiply-add, whether G holds
  // (S = Σ G^(4-i) b_i + 8 G^4 v) or moves from the last sample's G' (the v term's factor is then
  // 2 (G³ G' + G² G'² + G G'³ + G'^4), known before v). Given a cutoff afresh, the loop reads the
  // states themselves and keeps no b_i.
  template <bool SPLIT>
  std::array<float, 4> step(float x, const Tuned& t) {
    const double G = t.G, G2 = t.G2, G3 = t.G3, G4 = t.G4;
    // The loop solved for the input: u = ((1 + k comp) x - k h S) / (1 + k G^4), with S the
    // states' contribution to the fourth stage.
    const double in = t.scale * static_cast<double>(x) * t.inv;
    double u;
    if (SPLIT && split_) {
      const double parts = (G3 * b_[0] + G2 * b_[1]) + (G * b_[2] + b_[3]);
      const double L = last_G_;
      const double through_v = G == L ? 8.0 * t.pull * G4
                                      : 2.0 * ((G3 * L + G2 * (L * L)) + (G * (L * L * L) + (L * L) * (L * L))) * t.pull;
      u = in - t.pull * parts - through_v * v_;
    } else {
      u = in - t.pull * ((G3 * s1 + G2 * s2) + (G * s3 + s4));
    }
    // Four trapezoidal one-poles: d = G (in - s), y = s + d = (1 - G) s + G in, s = y + d = 2y - s.
    const double keep = t.keep;
    const double a1 = keep * s1;
    const double a2 = keep * s2 + G * a1;
    const double a3 = keep * s3 + G * a2;
    const double a4 = keep * s4 + G * a3;
    const double v = osc::soft_sat(static_cast<float>(u));
    const double y1 = a1 + G * v, y2 = a2 + G2 * v, y3 = a3 + G3 * v, y4 = a4 + G4 * v;
    if constexpr (SPLIT) {
      b_ = {2.0 * a1 - s1, 2.0 * a2 - s2, 2.0 * a3 - s3, 2.0 * a4 - s4};
      last_G_ = G;
      v_ = v;
    }
    split_ = SPLIT;
    s1 = 2.0 * y1 - s1;
    s2 = 2.0 * y2 - s2;
    s3 = 2.0 * y3 - s3;
    s4 = 2.0 * y4 - s4;
    return {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3), static_cast<float>(y4)};
  }

  // The G of the last sample and its saturator output v, kept by `tick_tuned`. With split_, the
  // states as that sample left them are s_i = b_i + 2 G^i v.
  std::array<double, 4> b_{};
  double last_G_ = 0.0, v_ = 0.0;
  bool split_ = false;
};

}  // namespace plenvor::dsp::kavra::ladder
