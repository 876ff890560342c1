// Learned networks played sample by sample, and the bridge between the host rate and a network's
// rate, against numpy re-simulations (tools/oracles/infer_golden.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "json/parse.h"
#include "support/alloc_guard.h"
#include "support/file_bytes.h"
#include "support/golden.h"
#include "tovrin/nam/net.h"
#include "tovrin/neural/infer/bridge.h"
#include "tovrin/neural/infer/runtime.h"

namespace {

using namespace plenvor::tovrin::neural;
using plenvor::json::Value;

// Weights travel as the raw bytes of 32-bit floats in unpadded base64, four bytes per value in the
// machine's own byte order.
std::string encode(const std::vector<float>& w) {
  std::vector<uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  return plenvor::base64::encode_unpadded(bytes);
}

// Builds a playable model from bare network weights. The packed weights are the network's followed
// by 16 cabinet taps, so the resize fills the taps, and any network weights not given, with zeros.
// A failed unpack is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value, and an empty Model is returned.
Model model_of(const net::Arch& arch, std::vector<float> gains, std::vector<float> net_weights, bool solo) {
  Learned l;
  l.arch = arch;
  l.in_gain = std::move(gains);
  l.cab_taps = 16;
  net_weights.resize(arch.network_count() + 16, 0.0f);
  l.weights = encode(net_weights);
  l.solo = solo;
  auto m = Model::unpack(l);
  EXPECT_TRUE(m);
  return m.value_or(Model{});
}

std::vector<float> floats(const Value& v) {
  std::vector<float> out;
  for (size_t i = 0; i < v.size(); ++i) out.push_back(static_cast<float>(v[i].get<double>()));
  return out;
}

TEST(TovrinInfer, StepsMatchTheNumpyNetworks) {
  const auto text = plenvor::test::read_bytes(std::string(PLENVOR_TEST_DATA) + "/infer/nets.json");
  const auto nets = plenvor::json::parse(text);
  ASSERT_TRUE(nets);
  ASSERT_EQ(nets->size(), 2u);
  for (size_t k = 0; k < nets->size(); ++k) {
    const Value& n = (*nets)[k];
    const auto arch = net::arch_from_json(n["arch"]);
    ASSERT_TRUE(arch);
    infer::Runtime rt(model_of(*arch, floats(n["in_gain"]), floats(n["weights"]), n["solo"].get<bool>()));
    const std::vector<float> want = floats(n["output"]);
    float worst = 0.0f, peak = 0.0f;
    // Frames must be fed in order, since each tick advances the network's history.
    for (size_t i = 0; i < want.size(); ++i) {
      const std::vector<float> x = floats(n["input"][i]);
      worst = std::max(worst, std::fabs(rt.tick(x) - want[i]));
      peak = std::max(peak, std::fabs(want[i]));
    }
    // A reference that is almost silent would make the error bound below meaningless, so it has to
    // reach a real level first.
    EXPECT_GT(peak, 0.05f) << k;
    // The bound is absolute for quiet outputs and relative for loud ones: a peak of 0.2 allows
    // 1e-5, a peak of 3 allows 3e-5.
    EXPECT_LT(worst, 1e-5f * std::max(peak, 1.0f)) << k;
  }
}

// Repeatable test weights that run from -scale to +scale in 13 steps and start over. With a scale
// of 0.4, index 0 gives -0.4, index 6 gives 0 and index 12 gives 0.4.
std::vector<float> ramp(size_t n, float scale) {
  std::vector<float> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = scale * (static_cast<float>(i % 13) - 6.0f) / 6.0f;
  return w;
}

TEST(TovrinInfer, SilenceIsExactlyZeroAndResetReplaysTheStart) {
  const net::Arch tcn{net::Kind::tcn, 2, 5, 3, {1, 3, 9}};
  const net::Arch gru{net::Kind::gru, 1, 7, 0, {}};
  for (const net::Arch& arch : {tcn, gru}) {
    infer::Runtime rt(model_of(arch, std::vector<float>(arch.inputs, 1.3f), ramp(arch.network_count(), 0.4f),
                               arch.inputs == 1));
    // With an offset of zero the silence checks below would prove little; a nonzero one shows that
    // the network's own resting output has to be cancelled.
    EXPECT_NE(rt.offset(), 0.0f);
    const float zeros[2] = {0, 0};
    if (arch.kind == net::Kind::tcn) {
      for (int i = 0; i < 100; ++i) ASSERT_EQ(rt.tick(zeros), 0.0f) << i;
    }
    std::vector<float> first, again;
    // Room is reserved up front so that the push_back inside EXPECT_NO_ALLOC does not allocate and
    // spoil the count of the tick itself.
    again.reserve(64);
    for (int i = 0; i < 64; ++i) {
      const float x[2] = {std::sin(0.3f * static_cast<float>(i)), 0.5f};
      first.push_back(rt.tick(x));
    }
    EXPECT_NO_ALLOC(rt.reset());
    if (arch.kind == net::Kind::tcn) {
      // Silence must give zero from the very first tick after a reset, so the histories have to be
      // restored to their settled values.
      for (int i = 0; i < 100; ++i) ASSERT_EQ(rt.tick(zeros), 0.0f) << i;
      rt.reset();
    }
    for (int i = 0; i < 64; ++i) {
      const float x[2] = {std::sin(0.3f * static_cast<float>(i)), 0.5f};
      EXPECT_NO_ALLOC(again.push_back(rt.tick(x)));
    }
    // For the TCN, the first run followed 100 silent ticks and the second follows a bare reset.
    // Exact equality therefore also shows that silence leaves the state where reset puts it.
    EXPECT_EQ(first, again);
  }
}

TEST(TovrinInfer, WarmUpCoversTheReceptiveField) {
  const auto warm = [](const net::Arch& a) {
    return infer::Runtime(model_of(a, std::vector<float>(a.inputs, 1.0f), ramp(a.network_count(), 0.2f), true))
        .warm_up();
  };
  EXPECT_EQ(warm({net::Kind::tcn, 1, 3, 1, {1, 4}}), 2u);  // kernel 1: one-frame histories
  // The receptive field is 1 + (kernel - 1) * (sum of dilations), here 1 + 2 * 7 = 15, and one
  // more frame is added to give 16.
  EXPECT_EQ(warm({net::Kind::tcn, 1, 3, 3, {1, 2, 4}}), 1u + 2u * 7u + 1u);
  // A recurrent network has no finite receptive field to derive a length from, so a fixed count is
  // expected.
  EXPECT_EQ(warm({net::Kind::gru, 1, 4, 0, {}}), 4096u);
}

TEST(TovrinInfer, CopyStateContinuesOnlyAMatchingRuntime) {
  const net::Arch a{net::Kind::tcn, 1, 4, 2, {1, 2}};
  const net::Arch wider{net::Kind::tcn, 1, 5, 2, {1, 2}};
  const Model m = model_of(a, {1.0f}, ramp(a.network_count(), 0.3f), true);
  infer::Runtime played(m), follower(m), other(model_of(wider, {1.0f}, ramp(wider.network_count(), 0.3f), true));
  for (int i = 0; i < 50; ++i) {
    const float x = 0.7f * std::sin(0.2f * static_cast<float>(i));
    played.tick({&x, 1});
    other.tick({&x, 1});
  }
  // This copy is taken before the mismatched copy_state, so it shows how the wider runtime would
  // have gone on. Equal outputs below mean that the refused copy altered nothing.
  infer::Runtime untouched = other;
  EXPECT_NO_ALLOC(follower.copy_state(played));
  EXPECT_NO_ALLOC(other.copy_state(played));
  for (int i = 0; i < 20; ++i) {
    const float x = 0.1f * static_cast<float>(i);
    EXPECT_EQ(follower.tick({&x, 1}), played.tick({&x, 1}));
    EXPECT_EQ(other.tick({&x, 1}), untouched.tick({&x, 1}));
  }
}

TEST(TovrinInfer, GruUnitsBelowTheFloorBecomeZero) {
  // Every weight 0 but the candidate's input weight: a pulse, then each step halves the state.
  const net::Arch a{net::Kind::gru, 1, 1, 0, {}};
  std::vector<float> w(a.network_count(), 0.0f);
  w[2] = 1.0f;      // input weight of the candidate
  w[3 + 3 + 3 + 1] = 1.0f;  // head
  infer::Runtime rt(model_of(a, {1.0f}, w, true));
  const float one = 1.0f, zero = 0.0f;
  const float first = rt.tick({&one, 1});
  // With zero gate weights the update gate sits at one half, so the first state is half of
  // tanh(1), about 0.38.
  EXPECT_NEAR(first, 0.5f * infer::tanh_p(1.0f), 1e-6f);
  float last = first;
  int steps = 0;
  while (last != 0.0f && steps < 200) last = rt.tick({&zero, 1}), ++steps;
  // Reaching zero is not enough by itself: plain halving would also get there, after roughly 150
  // steps, when the smallest float underflows. The step count is what shows the floor at work.
  EXPECT_EQ(last, 0.0f);
  // Halving from about 0.38 falls below 1e-18 after 59 steps, long before float underflow.
  EXPECT_EQ(steps, 59);
}

TEST(TovrinInfer, ActivationsStayInsideTheirRanges) {
  // Inputs past 4.97 are held there, which keeps the approximation below 1.
  EXPECT_EQ(infer::tanh_p(10.0f), infer::tanh_p(4.97f));
  EXPECT_LT(infer::tanh_p(4.97f), 1.0f);
  EXPECT_NEAR(infer::tanh_p(0.5f), std::tanh(0.5f), 1e-6f);
  // A directly computed float logistic would round to exactly 0 and 1 at these inputs, so the
  // strict comparisons check that the result is kept inside the open range.
  EXPECT_GT(infer::sigma(-1e6f), 0.0f);
  EXPECT_LT(infer::sigma(1e6f), 1.0f);
}

TEST(TovrinInfer, ATcnAtTheWidestLayerBuildsWithinItsMemory) {
  // Width 64, kernel 8, dilation 4096: a 32768-frame history of 64 floats (8 MiB) and its settled
  // copy. Sixteen such layers are 256 MiB per runtime, two per rig.
  const net::Arch a{net::Kind::tcn, 1, 64, 8, {4096}};
  // The model is built outside the counting scope, so its own weights do not add to the measured
  // bytes.
  const Model m = model_of(a, {1.0f}, ramp(a.network_count(), 0.01f), true);
  plenvor::test::AllocCounts counts;
  {
    plenvor::test::NoAllocScope scope;
    infer::Runtime rt(m);
    const float x = 0.5f;
    EXPECT_TRUE(std::isfinite(rt.tick({&x, 1})));
    counts = scope.counts();
  }
  // Seven steps of 4096 frames plus the current one need 28673 frames, which the 32768-frame
  // history covers. Two copies of 8 MiB make the 16 MiB floor, and everything else the runtime
  // allocates must fit in the 1 MiB above it.
  EXPECT_GT(counts.bytes, 16u << 20);
  EXPECT_LT(counts.bytes, 17u << 20);
}

// ---- the bridge

TEST(TovrinBridge, LatencyAndImpulseMatchTheResimulation) {
  const auto rows = plenvor::test::golden_rows("infer/bridge.csv");
  ASSERT_EQ(rows.size(), 6u);
  for (const auto& row : rows) {
    const double rate = row[0];
    SCOPED_TRACE(rate);
    ASSERT_TRUE(infer::needs_bridge(rate, 48000.0));
    infer::Bridge b(rate, 48000.0);
    EXPECT_EQ(b.input().kernel.half, static_cast<uint64_t>(row[1]));
    EXPECT_EQ(b.output().kernel.half, static_cast<uint64_t>(row[2]));
    EXPECT_EQ(b.latency(), static_cast<uint64_t>(row[3]));
    // A row holds the host rate, the two kernel half lengths and the latency, and may go on with
    // an impulse response. Rows of four values stop here.
    if (row.size() == 4) continue;
    size_t loudest = 0;
    float peak = 0.0f;
    for (size_t i = 4; i < row.size(); ++i) {
      // An impulse goes in first and zeros follow, with an identity step in place of the network,
      // so the output is the bridge's own response.
      const float y = b.process(i == 4 ? 1.0f : 0.0f, [](float v) { return v; });
      EXPECT_NEAR(y, row[i], 1e-6) << i - 4;
      if (std::fabs(y) > peak) peak = std::fabs(y), loudest = i - 4;
    }
    // The strict comparison above keeps the first of equal peaks, and its position must be the
    // reported latency.
    EXPECT_EQ(loudest, b.latency());
  }
  // Rates within half a hertz of each other count as equal and need no bridge.
  EXPECT_FALSE(infer::needs_bridge(48000.4, 48000.0));
  EXPECT_FALSE(infer::needs_bridge(47999.6, 48000.0));
}

TEST(TovrinBridge, TicksOncePerNetworkSampleAndPassesDc) {
  for (double rate : {96000.0, 44100.0, 32000.0}) {
    infer::Bridge b(rate, 48000.0);
    size_t ticks = 0, twice = 0, calls = 3000;
    float y = 0.0f;
    for (size_t i = 0; i < calls; ++i) {
      size_t now = 0;
      EXPECT_NO_ALLOC(y = b.process(1.0f, [&](float v) { return ++now, v; }));
      ticks += now;
      twice += now == 2;
      if (rate == 96000.0) {
        // At twice the network's rate, a step runs on the first host sample and then on every
        // second one.
        EXPECT_EQ(now, (i + 1) % 2) << i;
      }
    }
    // 3000 host samples at 32000 Hz should take about 4500 network steps, and at 44100 Hz about
    // 3265. The margin of 40 allows for the steps at the start.
    EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(calls) * 48000.0 / rate, 40.0) << rate;
    // Two steps within one call happen just when the host runs slower than the network.
    EXPECT_EQ(twice > 0, rate < 48000.0) << rate;
    EXPECT_NEAR(y, 1.0f, 1e-5f) << rate;
  }
}

TEST(TovrinBridge, ASineThroughABridgedOneTapCaptureComesBackClean) {
  auto config = plenvor::json::parse(R"({"receptive_field": 1, "bias": false})");
  plenvor::tovrin::nam::Capture c;
  c.architecture = "Linear";
  c.config = *config;
  // One tap of 0.5 without bias makes the network a plain gain, so any other difference from the
  // input comes from the bridge.
  c.weights = encode({0.5f});
  c.sample_rate = 48000.0;
  auto net = plenvor::tovrin::nam::Net::build(c);
  ASSERT_TRUE(net) << net.error().message;
  for (double rate : {44100.0, 96000.0}) {
    infer::Bridge b(rate, 48000.0);
    const size_t n = 8192, lat = b.latency();
    std::vector<float> x(n), y(n);
    for (size_t i = 0; i < n; ++i) x[i] = 0.8f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate));
    for (size_t i = 0; i < n; ++i) y[i] = b.process(x[i], [&](float v) { return net->tick(v); });
    double err = 0.0, sig = 0.0;
    // The first 2000 samples are left out while the filters fill, and the output is read lat
    // samples later to line up with its input.
    for (size_t i = 2000; i + lat < n; ++i) {
      const double d = y[i + lat] - 0.5 * x[i];
      err += d * d;
      sig += 0.25 * x[i] * x[i];
    }
    // -80 dB means that the error holds less than one part in 10^8 of the signal's power; the
    // factor 0.25 above is the gain of 0.5 squared.
    EXPECT_LT(10.0 * std::log10(err / sig), -80.0) << rate;
  }
}

TEST(TovrinBridge, RunsOfNetworkStepsGiveWhatOneStepAtATimeGives) {
  // A network with memory (a one-pole filter), so that steps taken out of order would show.
  for (double rate : {96000.0, 44100.0, 32000.0, 8000.0}) {
    infer::Bridge one(rate, 48000.0), runs(rate, 48000.0);
    float a = 0.0f, b = 0.0f;
    std::vector<float> x(5000), want;
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = std::sin(0.05f * static_cast<float>(i)) + (i % 7 == 0 ? 0.5f : 0.0f);
    for (const float v : x) want.push_back(one.process(v, [&](float u) { return a = u + 0.5f * a; }));
    size_t at = 0;
    // Run lengths vary between 1 and 301, going 1, 4, 13, 40, 121, 63 and so on, so that runs end
    // at many different points of the resampling cycle.
    for (size_t n = 1; at < x.size(); n = n * 3 % 301 + 1) {
      const size_t m = std::min(n, x.size() - at);
      // process_run replaces the host samples in place and hands the callback several network
      // steps at once, which it must overwrite in order. At 8000 Hz one host sample stands for six
      // network steps.
      EXPECT_NO_ALLOC(runs.process_run(std::span(x).subspan(at, m), [&](std::span<float> steps) {
        for (float& u : steps) u = b = u + 0.5f * b;
      }));
      at += m;
    }
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], want[i]) << rate << " " << i;
  }
}

TEST(TovrinBridge, ClearAndCopyStateRestartAndContinue) {
  infer::Bridge a(44100.0, 48000.0), b(44100.0, 48000.0);
  const auto id = [](float v) { return v; };
  std::vector<float> start;
  for (int i = 0; i < 100; ++i) start.push_back(a.process(std::sin(0.1f * static_cast<float>(i)), id));
  // The copy is made mid-stream, after 100 samples, so that filter histories and the position
  // between the two rates both have to carry over for the outputs to match.
  EXPECT_NO_ALLOC(b.copy_state(a));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.process(0.3f, id), b.process(0.3f, id));
  EXPECT_NO_ALLOC(a.clear());
  // After clear, the same input must give the same first 100 outputs bit for bit, though other
  // samples were played in between.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.process(std::sin(0.1f * static_cast<float>(i)), id), start[i]) << i;
}

}  // namespace
