#include "dsp/classic/fet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::classic::Fet;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

float amplitude(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// The reduction (meter 0) once a steady level has settled, with the fastest ballistics.
float settled_reduction(ParamMap params, double level_db) {
  params.emplace("attack_us", 20);
  params.emplace("release_ms", 50);
  Fet fet = prepared<Fet>(params, SR);
  Stereo s = stereo(steady(24000, amplitude(level_db)));
  run(fet, s, SR);
  return fet.tap()->meter(Fet::METER_REDUCTION);
}

double oracle(double ratio, double level_db) {
  for (const auto& r : golden_rows("classic_knee.csv"))
    if (r[0] == 0 && r[2] == ratio && r[4] == level_db) return r[5];
  ADD_FAILURE() << "no oracle point for ratio " << ratio << " at " << level_db;
  return 0.0;
}

// The fixed -10 dBFS threshold with each ratio's knee, heard on the driven input: the same
// curve whether the level comes from the signal or from input_db.
TEST(Fet, StaticReductionFollowsTheFixedThresholdCurves) {
  const auto rows = golden_rows("classic_knee.csv");
  size_t points = 0;
  for (const auto& r : rows) {
    if (r[0] != 0) continue;
    ++points;
    EXPECT_NEAR(settled_reduction({{"ratio", r[2]}, {"input_db", 0}}, r[4]), r[5], 0.01)
        << "ratio " << r[2] << " level " << r[4];
    EXPECT_NEAR(settled_reduction({{"ratio", r[2]}, {"input_db", 12}}, r[4] - 12), r[5], 0.01)
        << "ratio " << r[2] << " level " << r[4] << " driven by 12 dB";
  }
  EXPECT_EQ(points, 4u * 17u);
}

TEST(Fet, RatioSnapsToTheNearestInLogDistance) {
  struct Case {
    double asked, used;
  };
  for (auto c :
       {Case{6, 8}, Case{16, 20}, Case{10, 12}, Case{5.5, 4}, Case{0, 4}, Case{100, 20}, Case{-3, 4}}) {
    EXPECT_NEAR(settled_reduction({{"ratio", c.asked}, {"input_db", 0}}, 0.0), oracle(c.used, 0.0), 0.01)
        << "ratio " << c.asked;
  }
}

// All ratios at once is harder than 20:1 at full scale; the switch glides over 20 ms and only
// turns on above 0.5.
TEST(Fet, AllRatiosModeIsHarderAndGlides) {
  EXPECT_GT(settled_reduction({{"all", 1}, {"input_db", 0}}, 0.0), oracle(20, 0.0) + 2.0);
  EXPECT_EQ(settled_reduction({{"all", 0.5}, {"input_db", 0}}, 0.0),
            settled_reduction({{"input_db", 0}}, 0.0));

  Fet fet = prepared<Fet>({}, SR);
  Stereo s = stereo(steady(256, 0.1f));
  run(fet, s, SR);
  EXPECT_EQ(fet.tap()->meter(Fet::METER_ALL), 0.0f);
  fet.set_params({{"all", 1}});
  run(fet, s, SR);
  EXPECT_NEAR(fet.tap()->meter(Fet::METER_ALL), 1.0 - std::exp(-256.0 / (0.02 * SR)), 0.002);
  Stereo rest = stereo(steady(24000, 0.1f));  // 25 time constants: lands on the target
  run(fet, rest, SR);
  EXPECT_EQ(fet.tap()->meter(Fet::METER_ALL), 1.0f);
}

// Attack and release measured on the reduction after a step up from silence and back: each
// crosses 63.2 % of its travel one time constant after the step. The all-ratios mode uses
// 2.5 x attack + 0.15 ms and 0.55 x release.
TEST(Fet, AttackInMicrosecondsAndReleaseInMilliseconds) {
  struct Case {
    double attack_us, release_ms, all, attack_ms, release_want_ms;
  };
  for (auto c : {Case{800, 250, 0, 0.8, 250}, Case{20, 1100, 0, 0.02, 1100}, Case{200, 50, 0, 0.2, 50},
                 Case{200, 250, 1, 0.65, 137.5}}) {
    const size_t step = 4800, fall = 14400, total = fall + size_t(c.release_want_ms * 0.001 * SR * 3);
    std::vector<float> x(total, 0.0f);
    for (size_t i = step; i < fall; ++i) x[i] = i % 2 ? -1.0f : 1.0f;
    Fet fet = prepared<Fet>({{"attack_us", c.attack_us}, {"release_ms", c.release_ms}, {"all", c.all}}, SR);
    Stereo s = stereo(x);
    const auto track = meter_track(fet, s, SR, Fet::METER_REDUCTION);
    const auto [up, down, full] = step_time_constants(track, step, fall);
    ASSERT_GT(full, 5.0f);
    const double tau_a = c.attack_ms * 0.001 * SR, tau_r = c.release_want_ms * 0.001 * SR;
    EXPECT_NEAR(up, tau_a, std::max(1.0, 0.01 * tau_a)) << c.attack_us << " us";
    EXPECT_NEAR(down, tau_r, std::max(1.0, 0.01 * tau_r)) << c.release_ms << " ms";
  }
}

// Below the threshold the colour stage has unit slope: a quiet tone keeps its level; the output
// gain follows output_db. With mix 0 the output is the input, exactly.
TEST(Fet, LevelsBelowTheThresholdAndTheMix) {
  struct Case {
    ParamMap params;
    double gain_db;
  };
  for (const auto& c : {Case{{{"input_db", 0}}, 0.0}, Case{{{"input_db", 0}, {"output_db", -12}}, -12.0},
                        Case{{{"input_db", 6}, {"output_db", -6}}, 0.0}}) {
    Stereo s = rendered<Fet>(c.params, stereo(sine(1000, SR, 24000, amplitude(-40))), SR);
    const double level = tone_amplitude(std::span(s.left).last(12000), 1000, SR);
    EXPECT_NEAR(to_db(level) + 40.0, c.gain_db, 0.02);
  }
  const Stereo in = stereo(sine(440, SR, 9600, 0.9));
  const Stereo out = rendered<Fet>({{"mix", 0}, {"input_db", 36}, {"all", 1}}, in, SR);
  EXPECT_EQ(out.left, in.left);
  EXPECT_EQ(out.right, in.right);
}

// The colour stage is asymmetric: a driven tone gains even harmonics as the reduction grows.
TEST(Fet, ColourRisesWithTheReduction) {
  auto second_harmonic_db = [](double input_db) {
    Stereo s = rendered<Fet>({{"input_db", input_db}, {"output_db", -input_db}},
                             stereo(sine(500, SR, 24000, 0.25)), SR);
    const auto tail = std::span(s.left).last(12000);
    return to_db(tone_amplitude(tail, 1000, SR) / tone_amplitude(tail, 500, SR));
  };
  const double light = second_harmonic_db(-12), heavy = second_harmonic_db(24);
  EXPECT_GT(light, -90.0);
  EXPECT_GT(heavy, light + 6.0);
}

// Silence lets the reduction fall to exactly 0 and the colour meter to 0; an empty block writes
// the meters and changes nothing else.
TEST(Fet, SilenceEmptyBlocksAndMeters) {
  Fet fet = prepared<Fet>({{"release_ms", 50}}, SR);
  Stereo loud = stereo(steady(4800, 1.0f));
  run(fet, loud, SR);
  EXPECT_GT(fet.tap()->meter(Fet::METER_COLOUR), 0.0f);
  Fet twin = fet;
  fet.process({}, {}, {});
  EXPECT_EQ(fet.tap()->meter(Fet::METER_COLOUR), 0.0f);
  EXPECT_GT(fet.tap()->meter(Fet::METER_REDUCTION), 5.0f);
  Stereo a = stereo(sine(300, SR, 1000, 0.5)), b = a;
  run(fet, a, SR);
  run(twin, b, SR);
  EXPECT_EQ(a.left, b.left);

  Stereo quiet{std::vector<float>(48000), std::vector<float>(48000)};
  run(fet, quiet, SR);
  EXPECT_EQ(fet.tap()->meter(Fet::METER_REDUCTION), 0.0f);
  EXPECT_EQ(fet.tap()->meter(Fet::METER_COLOUR), 0.0f);
}

// After prepare the first parameters apply at once; later ones glide.
TEST(Fet, FirstParametersAfterPrepareDoNotGlide) {
  Fet fet;
  fet.set_params({{"all", 0}});
  fet.prepare(44100.0f, 512);
  fet.set_params({{"all", 1}});
  Stereo s = stereo(steady(16, 0.1f));
  run(fet, s, 44100.0f);
  EXPECT_EQ(fet.tap()->meter(Fet::METER_ALL), 1.0f);
  fet.set_params({{"all", 0}});
  run(fet, s, 44100.0f);
  EXPECT_GT(fet.tap()->meter(Fet::METER_ALL), 0.9f);
}

}  // namespace
