#include "dsp/classic/buscomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamBuf;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::classic::BusComp;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

float amplitude(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

float settled_reduction(ParamMap params, Stereo s, float sr = SR) {
  params.emplace("attack_ms", 0.1);
  params.emplace("auto_release", 0);
  params.emplace("release_s", 0.1);
  BusComp comp = prepared<BusComp>(params, sr);
  run(comp, s, sr);
  return comp.tap()->meter(BusComp::METER_REDUCTION);
}

TEST(BusComp, StaticReductionFollowsTheThreeDbKnee) {
  size_t points = 0;
  for (const auto& r : golden_rows("classic_knee.csv")) {
    if (r[0] != 2) continue;
    ++points;
    const float got =
        settled_reduction({{"threshold_db", r[1]}, {"ratio", r[2]}}, stereo(steady(24000, amplitude(r[4]))));
    EXPECT_NEAR(got, r[5], 0.01) << "threshold " << r[1] << " ratio " << r[2] << " level " << r[4];
  }
  EXPECT_EQ(points, 3u * 17u);
}

// Stepped controls snap inside the processor too: ratio 6 acts as 4, attack 2 ms as 3 ms,
// release 0.45 s as 0.6 s (measured as time constants of the reduction).
TEST(BusComp, SteppedControlsSnapInTheProcessor) {
  const Stereo level = stereo(steady(24000, 1.0f));
  EXPECT_EQ(settled_reduction({{"ratio", 6}}, level), settled_reduction({{"ratio", 4}}, level));
  EXPECT_NE(settled_reduction({{"ratio", 8}}, level), settled_reduction({{"ratio", 4}}, level));

  struct Case {
    double attack_ms, release_s, attack_want_ms, release_want_s;
  };
  for (auto c :
       {Case{2, 0.45, 3, 0.6}, Case{0.2, 0.2, 0.3, 0.3}, Case{30, 5, 30, 1.2}, Case{0, 0, 0.1, 0.1}}) {
    const size_t step = 4800, fall = step + 9600, total = fall + size_t(c.release_want_s * SR * 3);
    std::vector<float> x(total, 0.0f);
    for (size_t i = step; i < fall; ++i) x[i] = i % 2 ? -1.0f : 1.0f;
    BusComp comp =
        prepared<BusComp>({{"attack_ms", c.attack_ms}, {"release_s", c.release_s}, {"auto_release", 0}}, SR);
    Stereo s = stereo(x);
    const auto gr = meter_track(comp, s, SR, BusComp::METER_REDUCTION);
    const auto [up, down, full] = step_time_constants(gr, step, fall);
    ASSERT_GT(full, 5.0f);
    const double tau_a = c.attack_want_ms * 0.001 * SR, tau_r = c.release_want_s * SR;
    EXPECT_NEAR(up, tau_a, std::max(1.0, 0.01 * tau_a)) << c.attack_ms;
    EXPECT_NEAR(down, tau_r, 0.01 * tau_r) << c.release_s;
  }
}

// Automatic release: after a single hit the reduction returns with the fast envelope (0.1 s);
// under sustained compression the slow envelope (0.4 s up, 1.2 s down) holds it.
TEST(BusComp, AutoReleaseIsFastAfterHitsAndSlowAfterSustainedCompression) {
  auto release_after = [](double seconds_loud) {
    const size_t start = 4800, end = start + size_t(seconds_loud * SR);
    std::vector<float> x(end + size_t(SR) * 4, 0.0f);
    for (size_t i = start; i < end; ++i) x[i] = i % 2 ? -1.0f : 1.0f;
    BusComp comp = prepared<BusComp>({{"threshold_db", -20}, {"attack_ms", 0.1}}, SR);
    Stereo s = stereo(x);
    const auto gr = meter_track(comp, s, SR, BusComp::METER_REDUCTION);
    const float top = gr[end - 1];
    return std::pair(top, double(frames_to_reach(gr, end, float(std::exp(-1.0) * top), false) + 1) / SR);
  };
  const auto [hit_top, hit_release] = release_after(0.02);
  const auto [held_top, held_release] = release_after(4.0);
  EXPECT_NEAR(hit_top, 15.0, 0.01);  // 20 dB over at ratio 4
  EXPECT_NEAR(held_top, 15.0, 0.01);
  EXPECT_NEAR(hit_release, 0.1, 0.005);
  EXPECT_NEAR(held_release, 1.2, 0.012);
}

// Leaving automatic release while the slow envelope holds more than the fast one keeps the
// larger reduction.
TEST(BusComp, TurningAutoReleaseOffKeepsTheLargerEnvelope) {
  BusComp comp = prepared<BusComp>({{"threshold_db", -20}, {"attack_ms", 0.1}}, SR);
  Stereo loud = stereo(steady(size_t(SR) * 3, 1.0f)),
         quiet{std::vector<float>(12000), std::vector<float>(12000)};
  run(comp, loud, SR);
  run(comp, quiet, SR);
  const float slow = comp.tap()->meter(BusComp::METER_SLOW);
  EXPECT_GT(slow, 8.0f);
  EXPECT_EQ(comp.tap()->meter(BusComp::METER_REDUCTION), slow);
  comp.set_params({{"threshold_db", -20}, {"attack_ms", 0.1}, {"auto_release", 0}});
  comp.process({}, {}, {});
  EXPECT_EQ(comp.tap()->meter(BusComp::METER_REDUCTION), slow);
  EXPECT_EQ(comp.tap()->meter(BusComp::METER_SLOW), 0.0f);
}

// The detector high-pass is a Butterworth section: off up to 20.5 Hz; at 500 Hz it hears a
// 250 Hz tone as much quieter as the oracle's response says, also after preparing at a new rate.
TEST(BusComp, DetectorHighPass) {
  const Stereo tone = stereo(sine(250, SR, 48000, 1.0));
  const float open = settled_reduction({{"threshold_db", -30}, {"ratio", 10}}, tone);
  EXPECT_EQ(settled_reduction({{"threshold_db", -30}, {"ratio", 10}, {"sc_hpf_hz", 20.5}}, tone), open);
  EXPECT_LT(settled_reduction({{"threshold_db", -30}, {"ratio", 10}, {"sc_hpf_hz", 21}}, tone), open);

  double heard_db = 0.0;
  for (const auto& r : golden_rows("highpass2_response.csv"))
    if (r[0] == SR && r[1] == 500 && r[2] == 250) heard_db = r[3];
  ASSERT_LT(heard_db, -12.0);
  const float filtered = settled_reduction({{"threshold_db", -30}, {"ratio", 10}, {"sc_hpf_hz", 500}}, tone);
  EXPECT_NEAR(open - filtered, 0.9 * -heard_db, 0.05);

  // Prepared again at 96 kHz with the same settings, it designs the filter for the new rate.
  const ParamMap p = {
      {"threshold_db", -30}, {"ratio", 10}, {"sc_hpf_hz", 500}, {"attack_ms", 0.1}, {"auto_release", 0}};
  BusComp moved = prepared<BusComp>(p, SR);
  moved.prepare(96000.0f, 1024);
  moved.set_params(p);
  Stereo a = stereo(sine(250, 96000, 96000, 1.0)), b = a;
  run(moved, a, 96000.0f);
  BusComp fresh = prepared<BusComp>(p, 96000.0f);
  run(fresh, b, 96000.0f);
  EXPECT_EQ(a.left, b.left);
}

// A key covering the block drives the detector; a shorter one is ignored for that block.
TEST(BusComp, SidechainKey) {
  BusComp comp = prepared<BusComp>({{"threshold_db", -20}, {"attack_ms", 0.1}}, SR);
  Stereo in = stereo(steady(256, 0.01f)), key = stereo(steady(256, 1.0f));
  ProcessCtx ctx;
  ctx.sidechain = plenvor::dsp::Sidechain{std::span(key.left).first(255), std::span(key.right).first(255)};
  comp.process(in.left, in.right, ctx);
  EXPECT_EQ(comp.tap()->meter(BusComp::METER_KEY), 0.0f);
  EXPECT_EQ(comp.tap()->meter(BusComp::METER_REDUCTION), 0.0f);
  ctx.sidechain = plenvor::dsp::Sidechain{key.left, key.right};
  Stereo block = in;
  for (int i = 0; i < 40; ++i) {
    block = in;  // processed in place: a fresh block each time
    comp.process(block.left, block.right, ctx);
  }
  EXPECT_EQ(comp.tap()->meter(BusComp::METER_KEY), 1.0f);
  EXPECT_NEAR(comp.tap()->meter(BusComp::METER_REDUCTION), 15.0f, 0.01f);
  EXPECT_NEAR(to_db(std::fabs(block.left.back()) / 0.01), -15.0, 0.02);
}

TEST(BusComp, MixZeroPassesTheInputAndMakeupScalesTheWet) {
  const Stereo in = stereo(sine(440, SR, 9600, 0.9));
  EXPECT_EQ(rendered<BusComp>({{"mix", 0}, {"threshold_db", -40}, {"makeup_db", 18}}, in, SR).left, in.left);
  const Stereo quiet = stereo(steady(9600, 0.01f));
  const Stereo up = rendered<BusComp>({{"makeup_db", 6}}, quiet, SR);
  EXPECT_NEAR(to_db(std::fabs(up.left.back()) / 0.01), 6.0, 0.01);
}

// Embedded by value as the drum-kit sampler's kit bus does: a reused map of seven names,
// refilled often; release_s takes its default. Refills allocate nothing.
TEST(BusComp, EmbeddedWithAReusedParameterBuffer) {
  BusComp glue;
  glue.prepare(SR, 512);
  ParamBuf buf;
  auto fill = [&buf](double threshold) {
    buf.fill({{"threshold_db", threshold},
              {"ratio", 4},
              {"attack_ms", 0.1},
              {"auto_release", 0},
              {"makeup_db", 0},
              {"mix", 1},
              {"sc_hpf_hz", 20}});
  };
  fill(-20);
  glue.set_params(buf.map);
  Stereo s = stereo(steady(512, 1.0f));
  EXPECT_NO_ALLOC(fill(-10); glue.set_params(buf.map); glue.process(s.left, s.right, ProcessCtx{}));
  for (int i = 0; i < 600; ++i) {  // the reduction from -20 dB releases over 0.6 s
    Stereo block = stereo(steady(512, 1.0f));
    glue.process(block.left, block.right, ProcessCtx{});
  }
  EXPECT_NEAR(glue.tap()->meter(BusComp::METER_REDUCTION), 7.5f, 0.01f);
  // Released with the default 0.6 s.
  Stereo quiet{std::vector<float>(size_t(SR)), std::vector<float>(size_t(SR))};
  const auto gr = meter_track(glue, quiet, SR, BusComp::METER_REDUCTION);
  EXPECT_NEAR(double(frames_to_reach(gr, 0, float(7.5 * std::exp(-1.0)), false) + 1) / SR, 0.6, 0.006);
}

}  // namespace
