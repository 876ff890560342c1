#include "dsp/classic/opto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::classic::Opto;
using plenvor::dsp::classic::slow_release_s;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

float amplitude(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// The soft-knee curves of compress (slope 0.667, 12 dB knee) and limit (0.917, 5 dB) at the
// default threshold of -14.8 dB: a steady level settles both release stages on the curve.
TEST(Opto, StaticReductionFollowsTheCompressAndLimitCurves) {
  size_t points = 0;
  for (const auto& r : golden_rows("classic_knee.csv")) {
    if (r[0] != 1) continue;
    ++points;
    const bool limit = r[3] < 12.0;
    Opto opto = prepared<Opto>({{"limit", limit ? 1.0 : 0.0}}, SR);
    Stereo s = stereo(steady(size_t(SR) * 8, amplitude(r[4])));
    run(opto, s, SR);
    EXPECT_NEAR(opto.tap()->meter(Opto::METER_REDUCTION), r[5], 0.01)
        << "limit " << limit << " level " << r[4];
  }
  EXPECT_EQ(points, 2u * 17u);
}

// peak_reduction sets the threshold from +6 dB (0) to -46 dB (1): 0 leaves a full-scale signal
// alone, 1 reduces it by two thirds of its 46 dB overshoot.
TEST(Opto, PeakReductionMovesTheThreshold) {
  struct Case {
    double peak_reduction, want_db;
  };
  for (auto c : {Case{0, 0.0}, Case{1, 0.667 * 46.0}}) {
    Opto opto = prepared<Opto>({{"peak_reduction", c.peak_reduction}}, SR);
    Stereo s = stereo(steady(size_t(SR) * 8, 1.0f));
    run(opto, s, SR);
    EXPECT_NEAR(opto.tap()->meter(Opto::METER_REDUCTION), c.want_db, 0.01) << c.peak_reduction;
  }
}

TEST(Opto, SlowReleaseTimeFollowsTheMemory) {
  struct Case {
    float memory, seconds;
  };
  for (auto c : {Case{0, 1}, Case{0.5f, 3}, Case{1, 5}, Case{-1, 1}, Case{2, 5}})
    EXPECT_EQ(slow_release_s(c.memory), c.seconds) << c.memory;
}

// A short hit barely reaches the slow stage (0.8 s attack): the reduction returns with the fast
// stage's 60 ms release.
TEST(Opto, ShortPeakRecoversWithTheFastStage) {
  const size_t hit = 4800, end = hit + 480;  // 10 ms at full scale
  std::vector<float> x(hit + size_t(SR), 0.0f);
  for (size_t i = hit; i < end; ++i) x[i] = i % 2 ? -1.0f : 1.0f;
  Opto opto = prepared<Opto>({{"peak_reduction", 0.6}}, SR);
  Stereo s = stereo(x);
  const auto gr = meter_track(opto, s, SR, Opto::METER_REDUCTION);
  const auto top = std::max_element(gr.begin(), gr.end()) - gr.begin();
  ASSERT_GT(gr[top], 6.0f);
  // Once the cell has let go (its level far under the knee) the fast stage falls e-fold in 60 ms.
  const size_t at = top + size_t(0.15 * SR), later = at + size_t(0.06 * SR);
  EXPECT_NEAR(gr[later] / gr[at], std::exp(-1.0), 0.01);
  EXPECT_LT(gr[top + size_t(0.4 * SR)], 0.05f * gr[top]);
  EXPECT_LT(opto.tap()->meter(Opto::METER_SLOW_HOLD), 0.05f * gr[top]);
}

// A long, hard passage wears the cell in: the memory approaches 1 and the slow tail's release
// 5 s. After it, the tail holding half the reduction falls with that slow time constant while the
// memory itself fades over 8 s.
TEST(Opto, LongPassageWearsTheCellAndLengthensTheTail) {
  Opto opto = prepared<Opto>({{"peak_reduction", 1}}, SR);
  Stereo loud = stereo(steady(size_t(SR) * 12, 0.5f));
  run(opto, loud, SR);
  EXPECT_GT(opto.tap()->meter(Opto::METER_REDUCTION), 12.0f);
  EXPECT_GT(opto.tap()->meter(Opto::METER_MEMORY), 0.97f);
  EXPECT_GT(opto.tap()->meter(Opto::METER_SLOW_RELEASE), 4.88f);

  // Quiet (but not silent, so the cell still sees a level): the reduction target is 0.
  Stereo quiet = stereo(steady(size_t(SR) / 2, amplitude(-80)));
  run(opto, quiet, SR);
  const float hold0 = opto.tap()->meter(Opto::METER_SLOW_HOLD),
              memory0 = opto.tap()->meter(Opto::METER_MEMORY);
  const float release0 = opto.tap()->meter(Opto::METER_SLOW_RELEASE);
  Stereo second = stereo(steady(size_t(SR), amplitude(-80)));
  run(opto, second, SR);
  const float hold1 = opto.tap()->meter(Opto::METER_SLOW_HOLD),
              memory1 = opto.tap()->meter(Opto::METER_MEMORY);
  EXPECT_NEAR(memory1 / memory0, std::exp(-1.0 / 8.0), 0.002);
  // Over this second the tail's release shortens with the memory, from release0 toward ~4.5 s.
  const double tau = -1.0 / std::log(hold1 / hold0);
  EXPECT_GT(tau, slow_release_s(memory1) - 0.05);
  EXPECT_LT(tau, release0 + 0.05);
  // The reduction is then the slow tail's half, the fast stage long gone.
  EXPECT_NEAR(opto.tap()->meter(Opto::METER_REDUCTION), hold1, 1e-4);
}

TEST(Opto, LimitSwitchesAtHalfAndGlides) {
  auto settled = [](ParamMap p) {
    Opto opto = prepared<Opto>(p, SR);
    Stereo s = stereo(steady(size_t(SR) * 8, 1.0f));
    run(opto, s, SR);
    return opto.tap()->meter(Opto::METER_REDUCTION);
  };
  EXPECT_EQ(settled({{"limit", 0.5}}), settled({{"limit", 0}}));
  EXPECT_GT(settled({{"limit", 0.51}}), settled({{"limit", 0}}) + 2.0f);
}

// The tube stage: unit slope at 0, even harmonics that grow with warmth (present even at 0);
// make-up before it drives it harder; mix 0 gives the input back exactly.
TEST(Opto, TubeStageAndMix) {
  auto harmonics = [](ParamMap p) {
    p.emplace("peak_reduction", 0);
    Stereo s = rendered<Opto>(p, stereo(sine(500, SR, 24000, 0.25)), SR);
    const auto tail = std::span(s.left).last(12000);
    return std::pair(to_db(tone_amplitude(tail, 500, SR) / 0.25),
                     to_db(tone_amplitude(tail, 1000, SR) / tone_amplitude(tail, 500, SR)));
  };
  const auto [clean_gain, clean_h2] = harmonics({{"warmth", 0}});
  const auto [warm_gain, warm_h2] = harmonics({{"warmth", 1}});
  const auto [driven_gain, driven_h2] = harmonics({{"warmth", 0}, {"gain_db", 12}});
  EXPECT_NEAR(clean_gain, 0.0, 0.05);
  EXPECT_GT(clean_h2, -80.0);
  EXPECT_GT(warm_h2, clean_h2 + 20.0);
  EXPECT_NEAR(driven_gain, 12.0, 0.5);
  EXPECT_GT(driven_h2, clean_h2 + 6.0);

  const Stereo in = stereo(sine(440, SR, 9600, 0.9));
  const Stereo out = rendered<Opto>({{"mix", 0}, {"peak_reduction", 1}, {"warmth", 1}}, in, SR);
  EXPECT_EQ(out.left, in.left);
}

TEST(Opto, EmptyBlockRewritesTheMeters) {
  Opto opto = prepared<Opto>({{"peak_reduction", 1}}, SR);
  Stereo s = stereo(steady(size_t(SR) * 2, 0.5f));
  run(opto, s, SR);
  const auto tap = opto.tap();
  float held[4];
  for (size_t m = 0; m < 4; ++m) {
    held[m] = tap->meter(m);
    tap->set_meter(m, -1.0f);
  }
  opto.process({}, {}, {});
  for (size_t m = 0; m < 4; ++m) EXPECT_EQ(tap->meter(m), held[m]) << "meter " << m;
  EXPECT_GT(held[0], 10.0f);
}

}  // namespace
