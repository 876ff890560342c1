#include "dsp/more/transient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::more::Transient;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// A drum-like hit after 50 ms of silence: a 180 Hz tone with a 1 ms rise and an exponential decay
// of time constant `decay_s`, at `level`.
std::vector<float> hit(double level, double decay_s, size_t frames) {
  std::vector<float> x(frames);
  const size_t start = size_t(0.05 * SR);
  for (size_t i = start; i < frames; ++i) {
    const double t = double(i - start) / SR;
    x[i] = float(level * std::min(1.0, t / 0.001) * std::exp(-t / decay_s) * std::sin(2 * M_PI * 180 * t));
  }
  return x;
}

// The gain in dB applied at each frame: output over input where the input is not tiny.
std::vector<double> gains_db(const std::vector<float>& in, const std::vector<float>& out) {
  std::vector<double> g(in.size(), std::numeric_limits<double>::quiet_NaN());
  for (size_t i = 0; i < in.size(); ++i)
    if (std::fabs(in[i]) > 1e-6f) g[i] = 20 * std::log10(double(out[i]) / double(in[i]));
  return g;
}

double largest(const std::vector<double>& v, size_t from, size_t to) {
  double m = -1e9;
  for (size_t i = from; i < to; ++i)
    if (!std::isnan(v[i])) m = std::max(m, v[i]);
  return m;
}
double smallest(const std::vector<double>& v, size_t from, size_t to) {
  double m = 1e9;
  for (size_t i = from; i < to; ++i)
    if (!std::isnan(v[i])) m = std::min(m, v[i]);
  return m;
}

TEST(Transient, NeutralSettingsLeaveAudioUnchanged) {
  const Stereo input{pink_noise(1, 9600, 0.5), hit(0.8, 0.1, 9600)};
  Transient t = prepared<Transient>({}, SR);
  Stereo s = input;
  run(t, s, SR);
  EXPECT_EQ(s.left, input.left);
  EXPECT_EQ(s.right, input.right);
  EXPECT_EQ(t.tap()->meter(Transient::METER_GAIN), 0.0f);
}

// Once its envelopes have settled, a steady sine is neither an onset nor a tail, whatever the
// settings: what is left is the followers' ripple between the waveform's peaks, a few hundredths
// of the full 9 dB at the most (under 0.3 dB at the extreme settings).
TEST(Transient, SteadySineIsLeftAlone) {
  for (const ParamMap& params :
       {ParamMap{{"attack_db", 12}, {"sustain_db", 12}}, ParamMap{{"attack_db", -12}, {"sustain_db", -12}}}) {
    for (const double freq : {100.0, 440.0, 1000.0}) {
      Stereo s = stereo(sine(freq, SR, 96000, 0.5));
      const Stereo input = s;
      Transient t = prepared<Transient>(params, SR);
      run(t, s, SR);
      const auto g = gains_db(input.left, s.left);
      EXPECT_NEAR(largest(g, 48000, 96000), 0.0, 0.3) << freq;
      EXPECT_NEAR(smallest(g, 48000, 96000), 0.0, 0.3) << freq;
    }
  }
}

// attack +6 dB: the onset is raised by up to the full 6 dB within a few milliseconds, and the
// boost fades as the slow envelope catches up; the same at any level.
TEST(Transient, AttackMovesTheOnsetByTheSetAmount) {
  const size_t n = size_t(0.5 * SR), onset = size_t(0.05 * SR);
  std::vector<double> first;
  for (const double level : {0.9, 0.009}) {
    for (const double attack : {6.0, -6.0}) {
      const auto input = hit(level, 0.15, n);
      Stereo s = stereo(input);
      Transient t = prepared<Transient>({{"attack_db", attack}}, SR);
      run(t, s, SR);
      const auto g = gains_db(input, s.left);
      const double extreme = attack > 0 ? largest(g, onset, onset + size_t(0.02 * SR))
                                        : smallest(g, onset, onset + size_t(0.02 * SR));
      EXPECT_NEAR(extreme, attack, 0.3) << level << ", " << attack;
      // 200 ms on the slow envelope has caught up: no onset left.
      EXPECT_NEAR(largest(g, onset + size_t(0.2 * SR), n), 0.0, 0.05) << level << ", " << attack;
      if (attack > 0 && first.empty()) {
        first = g;
      } else if (attack > 0) {
        for (size_t i = onset; i < n; ++i)
          if (!std::isnan(g[i]) && !std::isnan(first[i]) && std::fabs(input[i]) > 1e-4 * level) {
            ASSERT_NEAR(g[i], first[i], 0.01) << "level independence at " << i;
          }
      }
    }
  }
}

// sustain -6 dB: once the tail has fallen 9 dB below the hit's peak it is lowered by the full 6 dB.
TEST(Transient, SustainLowersTheTailOnceNineDbDown) {
  const size_t n = size_t(1.0 * SR), onset = size_t(0.05 * SR);
  const auto input = hit(0.8, 0.1, n);
  Stereo s = stereo(input);
  Transient t = prepared<Transient>({{"sustain_db", -6}}, SR);
  run(t, s, SR);
  const auto g = gains_db(input, s.left);
  // The first few milliseconds are the onset, not the tail.
  EXPECT_NEAR(largest(g, onset, onset + size_t(0.003 * SR)), 0.0, 0.3);
  // 9 dB down a 100 ms decay is about 104 ms on (plus the hold's own release): full reduction by 400 ms.
  EXPECT_NEAR(largest(g, onset + size_t(0.4 * SR), n), -6.0, 0.05);
  EXPECT_NEAR(t.tap()->meter(Transient::METER_GAIN), -6.0f, 0.05f);
}

TEST(Transient, SilenceAndEmptyBlocksKeepTheGainAtZero) {
  Transient t = prepared<Transient>({{"attack_db", 12}, {"sustain_db", -12}}, SR);
  Stereo s = stereo(std::vector<float>(4800));
  run(t, s, SR);
  EXPECT_EQ(t.tap()->meter(Transient::METER_GAIN), 0.0f);
  float a = 0, b = 0;
  t.process({&a, 0}, {&b, 0}, ProcessCtx{});
  EXPECT_EQ(t.tap()->meter(Transient::METER_GAIN), 0.0f);
}

// The gain trace publishes the latest gain of each period, negative ones included.
TEST(Transient, GainTraceFollowsTheLatestValue) {
  const size_t n = size_t(1.0 * SR);
  Stereo s = stereo(hit(0.8, 0.1, n));
  Transient t = prepared<Transient>({{"sustain_db", -6}}, SR);
  run(t, s, SR);
  const auto& ring = t.tap()->ring(Transient::TRACE_GAIN);
  float last = 0;
  ring.latest({&last, 1});
  EXPECT_GT(ring.written(), 100u);
  EXPECT_NEAR(last, -6.0f, 0.05f);
}

// An embedding owner drives it through set_params and process alone: a fresh one runs at 48 kHz,
// and a map of just the two names is enough.
TEST(Transient, WorksEmbeddedWithoutPrepare) {
  const auto input = hit(0.8, 0.15, 24000);
  Stereo a = stereo(input), b = stereo(input);
  Transient embedded;
  embedded.set_params({{"attack_db", 6}});
  run(embedded, a, SR);
  Transient prepared_one = prepared<Transient>({{"attack_db", 6}}, SR);
  run(prepared_one, b, SR);
  EXPECT_EQ(a.left, b.left);
}

TEST(Transient, ResetMakesTheNextOnsetCountFully) {
  const auto input = hit(0.8, 0.15, 24000);
  Transient t = prepared<Transient>({{"attack_db", 6}}, SR);
  Stereo first = stereo(input);
  run(t, first, SR);
  EXPECT_NO_ALLOC(t.reset());
  Stereo second = stereo(input);
  run(t, second, SR);
  EXPECT_EQ(first.left, second.left);
}

TEST(Transient, AudioThreadCallsNeverAllocate) {
  Transient t = prepared<Transient>({}, SR);
  Stereo s = stereo(hit(0.8, 0.1, 1024));
  const ParamMap params = {{"attack_db", 6}, {"sustain_db", -3}};
  EXPECT_NO_ALLOC(t.set_params(params));
  EXPECT_NO_ALLOC(t.process(s.left, s.right, ProcessCtx{}));
  EXPECT_NO_ALLOC(t.reset());
}

TEST(Transient, RecoversFromANonFiniteSample) {
  Transient t = prepared<Transient>({{"attack_db", 6}, {"sustain_db", -6}}, SR);
  Stereo s = stereo(sine(300, SR, 9600, 0.5));
  s.left[1000] = std::numeric_limits<float>::quiet_NaN();
  s.right[2000] = std::numeric_limits<float>::infinity();
  run(t, s, SR);
  for (size_t i = 0; i < s.size(); ++i)
    if (i != 1000 && i != 2000) {
      ASSERT_TRUE(std::isfinite(s.left[i]) && std::isfinite(s.right[i])) << i;
    }
}

}  // namespace
