// The noise gate, measured on its output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/builtin/gate.h"
#include "dsp/factory.h"
#include "support/alloc_guard.h"

namespace {

using plenvor::dsp::FxTap;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::Sidechain;
using plenvor::dsp::builtin::Gate;

constexpr float SR = 48000.0f;

struct Rig {
  Gate gate;
  explicit Rig(const ParamMap& params = {}, float sr = SR) {
    gate.prepare(sr, 1024);
    gate.set_params(params);
  }
  // Runs a constant level through the gate; returns the applied gain per sample.
  std::vector<float> run(float level, size_t frames, const ProcessCtx& ctx = {}) {
    std::vector<float> l(frames, level), r(frames, -level);
    gate.process(l, r, ctx);
    std::vector<float> gains(frames);
    for (size_t i = 0; i < frames; ++i) gains[i] = level != 0.0f ? l[i] / level : l[i];
    return gains;
  }
  float meter(size_t slot) const { return gate.tap()->meter(slot); }
};

// First index at which the series crosses `level` in the given direction.
size_t crossing(const std::vector<float>& v, float level, bool rising) {
  for (size_t i = 0; i < v.size(); ++i)
    if (rising ? v[i] >= level : v[i] <= level) return i;
  return v.size();
}

const float DEFAULT_THRESHOLD = std::pow(10.0f, -45.0f / 20.0f);

TEST(Gate, OpensExactlyAtTheThreshold) {
  Rig below;
  below.gate.reset();
  auto g = below.run(std::nextafter(DEFAULT_THRESHOLD, 0.0f), 48000 * 3);
  EXPECT_NEAR(g.back(), 0.01f, 1e-4f);  // closes to the range, -40 dB
  Rig at;
  at.run(0.0f, 48000);  // close first
  auto opened = at.run(DEFAULT_THRESHOLD, 4800);
  EXPECT_NEAR(opened.back(), 1.0f, 1e-4f);
}

TEST(Gate, HoldKeepsTheGateOpenForExactlyHoldLength) {
  for (double hold_ms : {0.0, 60.0, 10.0}) {
    Rig rig({{"hold_ms", hold_ms}, {"release_ms", 5.0}});
    rig.run(0.5f, 4800);  // open
    auto g = rig.run(0.001f, 6000);
    size_t hold = static_cast<size_t>(SR * static_cast<float>(hold_ms) * 0.001f);
    // Targeted open for `hold` samples, then the first falling sample.
    for (size_t i = 0; i < hold; ++i) ASSERT_NEAR(g[i], 1.0f, 1e-6f) << hold_ms << " ms, sample " << i;
    EXPECT_LT(g[hold], 0.9999f) << hold_ms;
  }
  EXPECT_EQ(static_cast<size_t>(SR * (60.0f * 0.001f)), 2880u);
}

TEST(Gate, AttackAndReleaseTimeConstants) {
  struct Case {
    double attack_ms, release_ms;
  };
  for (auto c : {Case{1.0, 120.0}, Case{10.0, 50.0}, Case{0.1, 5.0}}) {
    Rig rig(
        {{"attack_ms", c.attack_ms}, {"release_ms", c.release_ms}, {"hold_ms", 0.0}, {"range_db", -80.0}});
    rig.run(0.0f, static_cast<size_t>(SR));  // fully closed at range
    const float range = 1e-4f;
    auto up = rig.run(0.5f, static_cast<size_t>(SR * 0.2f));
    // 63 % of the way from range to 1 after one time constant.
    size_t t_attack = crossing(up, range + (1.0f - range) * (1.0f - std::exp(-1.0f)), true);
    EXPECT_NEAR(t_attack, c.attack_ms * 0.001 * SR, 1.0 + c.attack_ms * 0.001 * SR * 0.01) << c.attack_ms;
    rig.run(0.5f, static_cast<size_t>(SR));  // fully open
    auto down = rig.run(0.002f, static_cast<size_t>(SR * 2));
    size_t t_release = crossing(down, range + (1.0f - range) * std::exp(-1.0f), false);
    EXPECT_NEAR(t_release, c.release_ms * 0.001 * SR, 1.0 + c.release_ms * 0.001 * SR * 0.01) << c.release_ms;
  }
}

TEST(Gate, SteadyQuietInputSettlesAtTheRange) {
  Rig rig;
  auto g = rig.run(0.001f, static_cast<size_t>(SR * 3));
  EXPECT_NEAR(g.back(), 0.01f, 1e-5f);
  EXPECT_NEAR(rig.meter(Gate::METER_REDUCTION_DB), 40.0f, 0.01f);
  EXPECT_EQ(rig.meter(Gate::METER_KEY), 0.0f);
}

TEST(Gate, ZeroRangePassesTheSignalUnchanged) {
  Rig rig({{"range_db", 0.0}});
  std::vector<float> l(9600), r(9600);
  for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.001f * std::sin(0.01f * static_cast<float>(i));
  auto in = l;
  rig.gate.process(l, r, {});
  EXPECT_EQ(l, in);
  EXPECT_EQ(rig.meter(Gate::METER_REDUCTION_DB), 0.0f);
}

TEST(Gate, KeyDrivesTheDetector) {
  Rig rig({{"hold_ms", 0.0}});
  std::vector<float> key_l(4800, 0.5f), key_r(4800, 0.0f);
  ProcessCtx ctx;
  ctx.sidechain = Sidechain{key_l, key_r};
  // A near-silent input with a loud key: the gate opens on the key alone.
  rig.run(0.0f, 48000);
  auto g = rig.run(0.001f, 4800, ctx);
  EXPECT_NEAR(g.back(), 1.0f, 1e-4f);
  EXPECT_EQ(rig.meter(Gate::METER_KEY), 1.0f);
  // The output trace shows the input peak times the gain, the key trace the key peak.
  auto tap = rig.gate.tap();
  float out_trace[1], key_trace[1];
  tap->ring(Gate::TRACE_OUTPUT).latest(out_trace);
  tap->ring(Gate::TRACE_KEY).latest(key_trace);
  EXPECT_NEAR(out_trace[0], 0.001f, 1e-6f);
  EXPECT_EQ(key_trace[0], 0.5f);
  // A loud input with a silent key closes.
  std::vector<float> silent(48000 * 3, 0.0f);
  ctx.sidechain = Sidechain{silent, silent};
  auto closed = rig.run(0.5f, 48000 * 3, ctx);
  EXPECT_NEAR(closed.back(), 0.01f, 1e-4f);
}

TEST(Gate, ShortSidechainTurnsTheKeyOff) {
  Rig rig;
  std::vector<float> long_key(800, 0.5f), short_key(100, 0.5f);
  ProcessCtx keyed, too_short;
  keyed.sidechain = Sidechain{long_key, long_key};
  too_short.sidechain = Sidechain{short_key, long_key};
  rig.run(0.0f, 48000);
  rig.run(0.0f, 800, keyed);
  float key_trace[1];
  rig.gate.tap()->ring(Gate::TRACE_KEY).latest(key_trace);
  ASSERT_EQ(key_trace[0], 0.5f);
  rig.run(0.0f, 48000);
  auto g = rig.run(0.001f, 800, too_short);
  EXPECT_EQ(rig.meter(Gate::METER_KEY), 0.0f);
  EXPECT_LT(g.back(), 0.02f);  // still closed: the key was not heard
  rig.gate.tap()->ring(Gate::TRACE_KEY).latest(key_trace);
  EXPECT_EQ(key_trace[0], 0.001f);  // the key trace shows what the detector heard: the input
}

TEST(Gate, EmptyBlockRefreshesMetersOnly) {
  Rig rig;
  rig.run(0.0f, 48000 * 3);
  rig.gate.tap()->set_meter(Gate::METER_REDUCTION_DB, -1.0f);
  rig.gate.tap()->set_meter(Gate::METER_KEY, 7.0f);
  std::vector<float> empty;
  std::vector<float> key(4, 1.0f);
  ProcessCtx ctx;
  ctx.sidechain = Sidechain{key, key};
  rig.gate.process(empty, empty, ctx);
  EXPECT_NEAR(rig.meter(Gate::METER_REDUCTION_DB), 40.0f, 0.01f);
  EXPECT_EQ(rig.meter(Gate::METER_KEY), 1.0f);  // a key of at least 0 frames is long enough
}

TEST(Gate, ResetOpensWithNoHoldPending) {
  Rig rig({{"hold_ms", 500.0}});
  rig.run(0.5f, 100);
  rig.run(0.0f, 48000 * 2);
  rig.gate.reset();
  auto g = rig.run(0.001f, 1);
  EXPECT_LT(g[0], 1.0f);   // no hold pending: already falling on the first sample
  EXPECT_GT(g[0], 0.99f);  // from fully open
}

TEST(Gate, OutputsStayFiniteAndNormal) {
  Rig rig({{"attack_ms", 0.1}, {"release_ms", 5.0}, {"range_db", -80.0}, {"hold_ms", 0.0}});
  std::vector<float> l(48000), r(48000);
  for (size_t i = 0; i < l.size(); ++i) {
    float env = (i / 4800) % 2 ? 1.0f : 1e-6f;
    l[i] = env * std::sin(0.05f * static_cast<float>(i));
    r[i] = -l[i];
  }
  rig.gate.process(l, r, {});
  for (size_t i = 0; i < l.size(); ++i) {
    ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    ASSERT_NE(std::fpclassify(l[i]), FP_SUBNORMAL) << i;
  }
  float left_nan[1] = {std::nanf("")}, right_ok[1] = {0.5f};
  rig.gate.process(left_nan, right_ok, {});
  EXPECT_TRUE(std::isfinite(right_ok[0]));  // a NaN on one side does not poison the gain
}

TEST(Gate, AudioThreadOperationsDoNotAllocate) {
  Rig rig;
  std::vector<float> l(512, 0.3f), r(512, 0.3f), key(512, 0.1f);
  ProcessCtx ctx;
  ctx.sidechain = Sidechain{key, key};
  const ParamMap params = {{"threshold_db", -20.0}, {"hold_ms", 5.0}};
  EXPECT_NO_ALLOC(rig.gate.set_params(params));
  EXPECT_NO_ALLOC(rig.gate.process(l, r, ctx));
  EXPECT_NO_ALLOC(rig.gate.process(l, r, {}));
  EXPECT_NO_ALLOC(rig.gate.reset());
}

TEST(Gate, FactoryBuildsItWithItsTapAt48k) {
  auto p = plenvor::dsp::create("gate");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tap(), p->tap());
  EXPECT_EQ(p->tap()->sr(), 48000.0f);
  EXPECT_EQ(p->tap()->rings().size(), 3u);
  EXPECT_EQ(p->latency(), 0u);
  EXPECT_EQ(plenvor::dsp::create("Gate"), nullptr);
}

}  // namespace
