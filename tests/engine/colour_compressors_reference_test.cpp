// The FET and opto compressors against their algorithms written out plainly, one sample at a time
// in doubles: detector, gain computer, ballistics, colour curve, DC blocker and mix, on programme
// that rises from quiet through heavy compression and back, with settled parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dsp/classic/fet.h"
#include "dsp/classic/opto.h"
#include "dsp/params.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::classic::Fet;
using plenvor::dsp::classic::Opto;
using namespace plenvor::test;

constexpr double SR = 48000.0;
constexpr size_t BLOCK = 256;  // as rendered() runs it: the opto's slow release is set per block
// Float processing against doubles, through recursions with poles near 1.
constexpr double TOLERANCE = 2e-5;

double soft_knee(double x, double s, double w) {
  if (w > 0.0 && 2.0 * std::fabs(x) <= w) return s * (x + w / 2) * (x + w / 2) / (2 * w);
  return x > 0.0 ? s * x : 0.0;
}

// One-pole coefficient: after the given time the distance to the target has shrunk to 1/e. It
// takes seconds, so callers divide their milliseconds by 1000.
double coef(double seconds) { return std::exp(-1.0 / (seconds * SR)); }

// One-pole high-pass with its corner near 5 Hz, which removes the offset the biased tanh leaves.
// It carries state from sample to sample, so each channel needs its own.
struct Dc {
  double x1 = 0.0, y1 = 0.0;
  double tick(double x) {
    double y = x - x1 + std::exp(-10.0 * M_PI / SR) * y1;
    if (std::fabs(y) < 1e-20) y = 0.0;
    x1 = x, y1 = y;
    return y;
  }
};

// Quiet pink noise, then 1.5 s some 30 dB louder, then quiet again.
Stereo programme() {
  const size_t n = 3 * 48000;
  Stereo s{pink_noise(11, n, 0.03), pink_noise(12, n, 0.03)};
  for (size_t k = 24000; k < 96000; ++k) s.left[k] *= 30.0f, s.right[k] *= 25.0f;
  return s;
}

// A failed ASSERT leaves only this helper, so one bad frame ends the comparison of its case and
// the caller goes on to the next.
void expect_near_reference(const Stereo& got, const Stereo& want) {
  for (size_t k = 0; k < got.size(); ++k) {
    ASSERT_NEAR(got.left[k], want.left[k], TOLERANCE) << k;
    ASSERT_NEAR(got.right[k], want.right[k], TOLERANCE) << k;
  }
}

// ratio goes only to the processor, slope and knee only to the reference, so a new case must keep
// them consistent: slope is 1 - 1/ratio, as 0.75 for ratio 4.
struct FetCase {
  double input_db, output_db, attack_us, release_ms, ratio, slope, knee;
  bool all;
  double mix;
};

Stereo fet_reference(const FetCase& c, Stereo s) {
  const double in = std::pow(10.0, c.input_db / 20), out = std::pow(10.0, c.output_db / 20);
  const double b = c.all ? 1.0 : 0.0, a_ms = c.attack_us / 1000;
  const double att = coef(a_ms / 1000), rel = coef(c.release_ms / 1000);
  // With all on, both times are remapped: 400 us of attack becomes 2.5 * 0.4 + 0.15 = 1.15 ms and
  // 600 ms of release becomes 330 ms.
  const double att_all = coef((2.5 * a_ms + 0.15) / 1000), rel_all = coef(0.55 * c.release_ms / 1000);
  const double attack = att + b * (att_all - att), release = rel + b * (rel_all - rel);
  const double k_bias = 0.12 + 0.08 * b, tb = std::tanh(k_bias), headroom = 1.2589254;
  double env = 0.0;
  Dc dc[2];
  for (size_t k = 0; k < s.size(); ++k) {
    const double dl = s.left[k] * in, dr = s.right[k] * in;
    // The louder channel sets one gain for both, which keeps the stereo image still. Adding 10
    // puts the threshold at -10 dB, and the 1e-9 floor keeps silence out of the logarithm.
    const double x = 20 * std::log10(std::max({std::fabs(dl), std::fabs(dr), 1e-9})) + 10;
    double g = soft_knee(x, c.slope, c.knee);
    // At b = 1 the old g cancels, so the two fixed knees replace the case's own slope and knee.
    if (b > 0) g += b * (soft_knee(x + 3, 0.75, 10) + 0.37 * soft_knee(x - 3, 1, 6) - g);
    env = g + (g > env ? attack : release) * (env - g);
    if (env < 0.000001) env = 0.0;
    // Distortion grows with gain reduction: 10 dB gives 0.12 + 0.35 = 0.47, before all adds its
    // 0.5.
    const double gain = std::pow(10.0, -env / 20), drive = std::min(0.12 + 0.035 * env, 0.9) + 0.5 * b;
    float* io[2] = {&s.left[k], &s.right[k]};
    const double driven[2] = {dl, dr};
    for (int ch = 0; ch < 2; ++ch) {
      const double v = driven[ch] * gain;
      // Subtracting tb maps silence to 0; dividing by the slope at the bias, 1 - tb * tb, and by
      // drive / headroom gives small signals unit gain.
      const double y = (std::tanh(k_bias + drive * v / headroom) - tb) * (headroom / drive) / (1 - tb * tb);
      const double dry = *io[ch];
      *io[ch] = static_cast<float>(dry + c.mix * (out * dc[ch].tick(y) - dry));
    }
  }
  return s;
}

TEST(ColourCompressorsReference, FetFollowsThePlainAlgorithm) {
  const FetCase cases[] = {{6, 0, 200, 250, 4, 0.75, 6, false, 1.0},
                           {24, -12, 20, 50, 20, 0.95, 2, false, 0.7},
                           {18, -6, 400, 600, 8, 0.875, 4, true, 0.4}};
  for (const FetCase& c : cases) {
    const ParamMap params = {{"input_db", c.input_db}, {"output_db", c.output_db}, {"attack_us", c.attack_us},
                             {"release_ms", c.release_ms}, {"ratio", c.ratio}, {"all", c.all ? 1.0 : 0.0},
                             {"mix", c.mix}};
    const Stereo in = programme();
    SCOPED_TRACE(c.input_db);
    expect_near_reference(rendered<Fet>(params, in, SR), fet_reference(c, in));
  }
}

struct OptoCase {
  double peak_reduction, gain_db;
  bool limit;
  double warmth, mix;
};

Stereo opto_reference(const OptoCase& c, Stereo s) {
  const double threshold = 6 - 52 * c.peak_reduction, makeup = std::pow(10.0, c.gain_db / 20);
  const double lambda = c.limit ? 1.0 : 0.0, slope = 0.667 + 0.25 * lambda, knee = 12 - 7 * lambda;
  const double k = 0.05 + 0.9 * c.warmth, tb = std::tanh(0.3);
  double cell = 0, fast = 0, slow = 0, memory = 0;
  Dc dc[2];
  for (size_t k0 = 0; k0 < s.size(); k0 += BLOCK) {
    // Computed once per block from the memory at its start, between 1 and 5 s. Another block
    // length would move these updates and shift the result.
    const double slow_release = coef(1 + 4 * std::clamp(memory, 0.0, 1.0));
    for (size_t f = k0; f < std::min(s.size(), k0 + BLOCK); ++f) {
      const double p = std::max(std::fabs(s.left[f]), std::fabs(s.right[f]));
      cell = p + (p > cell ? coef(0.0005) : coef(0.015)) * (cell - p);
      if (cell < 1e-9) cell = 0;
      const double t = soft_knee(20 * std::log10(std::max(cell, 1e-9)) - threshold, slope, knee);
      fast = t + (t > fast ? coef(0.010) : coef(0.060)) * (fast - t);
      if (fast < 0.000001) fast = 0;
      slow = t + (t > slow ? coef(0.8) : slow_release) * (slow - t);
      if (slow < 0.000001) slow = 0;
      // Above 1 dB of reduction the memory only climbs, towards t / 12 (6 dB aims at 0.5), and
      // holds if already higher. It fades over 8 s once t is back at 1 dB or less.
      if (t > 1) {
        const double worn = std::min(t / 12, 1.0);
        if (worn > memory) memory = worn + coef(3.0000002) * (memory - worn);
      } else {
        memory *= coef(8.0);
        if (memory < 0.000001) memory = 0;
      }
      // The larger of the two stages wins. After both reach 8 dB and the signal stops, fast drops
      // below 4 dB in about 42 ms and the slow tail takes over. Makeup is part of g, so it also
      // drives the tanh.
      const double g = makeup * std::pow(10.0, -std::max(fast, 0.5 * slow) / 20);
      float* io[2] = {&s.left[f], &s.right[f]};
      for (int ch = 0; ch < 2; ++ch) {
        const double dry = *io[ch];
        const double y = (std::tanh(0.3 + 2 * k * dry * g) - tb) * (0.5 / k) / (1 - tb * tb);
        *io[ch] = static_cast<float>(dry + c.mix * (dc[ch].tick(y) - dry));
      }
    }
  }
  return s;
}

TEST(ColourCompressorsReference, OptoFollowsThePlainAlgorithm) {
  const OptoCase cases[] = {{0.4, 0, false, 0.3, 1.0}, {0.9, 12, true, 1.0, 0.6}, {0.7, 6, false, 0.0, 1.0}};
  for (const OptoCase& c : cases) {
    const ParamMap params = {{"peak_reduction", c.peak_reduction}, {"gain_db", c.gain_db},
                             {"limit", c.limit ? 1.0 : 0.0}, {"warmth", c.warmth}, {"mix", c.mix}};
    const Stereo in = programme();
    SCOPED_TRACE(c.peak_reduction);
    expect_near_reference(rendered<Opto>(params, in, SR), opto_reference(c, in));
  }
}

}  // namespace
