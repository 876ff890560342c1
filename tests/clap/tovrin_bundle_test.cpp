// The built amp rig bundle through plenvor-host: a saved state naming a starting rig plays that
// rig, and the rig's text comes back from the plug-in's state unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base64/base64.h"
#include "commands/dispatch.h"
#include "dsp/params.h"
#include "dsp/tovrin/rig/network.h"
#include "dsp/tovrin/voicing.h"
#include "host/wav.h"
#include "tovrin/neural/infer/bridge.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";
const std::string PLUCK = std::string(PLENVOR_TEST_DATA) + "/tovrin_pluck.wav";

std::string temp(const std::string& name) { return plenvor::test::scratch_file("tovrin", name); }

// A saved state of the plug-in whose state text is the rig's.
std::string state_file(const plenvor::tovrin::Rig& rig, const std::string& name,
                       const nlohmann::json& params = nlohmann::json::object()) {
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1},
                                {"plugin", "com.plenvor.tovrin"}, {"params", params},
                                {"state", plenvor::tovrin::rig_text(rig)}};
  const std::string path = temp(name);
  std::ofstream(path) << saved.dump();
  return path;
}

std::vector<float> render(const std::string& options, const std::string& in = PLUCK) {
  const std::string out = temp("out.wav");
  const auto o = run(HOST + "render " + bundle_path("tovrin") + " --in " + in + " --out " + out + " --tail 0.2 " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  auto read = plenvor::host::read_wav(out);
  std::remove(out.c_str());
  if (!read) return {};
  return read->channels[0];
}

double rms_db(const std::vector<float>& x) {
  double sum = 0.0;
  for (float v : x) sum += double(v) * v;
  return 10.0 * std::log10(sum / double(x.size()) + 1e-30);
}

TEST(TovrinBundle, SavedStateNamesTheRigThatPlays) {
  using plenvor::tovrin::Instrument;
  const auto crunch = render("");
  const std::string fuzz_state = state_file(plenvor::tovrin::starter(Instrument::guitar, "fuzz"), "fuzz.json");
  const auto fuzz = render("--state " + fuzz_state);
  const auto linear = render("--state " + fuzz_state + " --param gain=-24");
  std::remove(fuzz_state.c_str());
  ASSERT_FALSE(crunch.empty() || fuzz.empty() || linear.empty());
  EXPECT_GT(rms_db(crunch), -40.0);
  EXPECT_GT(rms_db(fuzz), -40.0);
  double difference = 0.0;
  for (size_t i = 0; i < std::min(crunch.size(), fuzz.size()); ++i) difference += std::fabs(crunch[i] - fuzz[i]);
  EXPECT_GT(difference, 1.0);
  EXPECT_LT(rms_db(linear), rms_db(fuzz));  // 24 dB less drive into the same rig
}

TEST(TovrinBundle, RigTextSurvivesTheStateRoundTrip) {
  const std::string path = state_file(plenvor::tovrin::starter(plenvor::tovrin::Instrument::bass, "grit"), "grit.json");
  const auto o = run(HOST + "state roundtrip " + bundle_path("tovrin") + " --in " + path);
  std::remove(path.c_str());
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("byte-identical"), std::string::npos) << o.out;
}

std::vector<float> wav_channel(const std::string& path) {
  auto read = plenvor::host::read_wav(path);
  EXPECT_TRUE(read) << path;
  return read ? read->channels[0] : std::vector<float>{};
}

// A generated standard-size capture loaded by the command, saved, and played by the bundle.
TEST(TovrinBundle, ALoadedCapturePlaysAtEveryRateAsItsNetworkAndStagesDo) {
  plenvor::model::Plugin p;
  p.kind = "tovrin";
  p.params = plenvor::dsp::default_params("tovrin");
  const nlohmann::json args = {{"file", std::string(PLENVOR_TEST_DATA) + "/nam/standard.nam"}};
  const auto answer = plenvor::commands::plugin_command("tovrin_load", args, p);
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(answer));
  const auto rig = plenvor::tovrin::parse_rig(p.state);
  ASSERT_TRUE(rig && rig->nam);
  // The cabinet is off from the start: a --param would glide it there from on.
  plenvor::dsp::ParamMap params = p.params;
  params["cab_blend"] = 0.0;
  const std::string state = state_file(*rig, "capture.json", nlohmann::json(params));
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    const auto info = run(HOST + "info " + bundle_path("tovrin") + " --state " + state + " --rate " +
                          std::to_string(static_cast<int>(rate)));
    ASSERT_EQ(info.status, 0) << info.out;
    const uint64_t want = rate == 48000.0 ? 0 : plenvor::tovrin::neural::infer::Bridge(rate, 48000.0).latency();
    EXPECT_EQ(nlohmann::json::parse(info.out).at("latency").get<uint64_t>(), want) << rate;
    const auto out = render("--state " + state + " --rate " + std::to_string(static_cast<int>(rate)));
    ASSERT_FALSE(out.empty()) << rate;
    for (float v : out) ASSERT_TRUE(std::isfinite(v)) << rate;
    EXPECT_GT(rms_db(out), -40.0) << rate;
  }
  // At the capture's rate with the cabinet off: the filters before the network (the tight
  // high-pass and the flat push, as the oracle runs them), the network as plenvor-nam runs it, the
  // flat tone stack and the rig's level; the offline render gives the same.
  const std::string net_out = temp("net.wav");
  const std::string filtered = std::string(PLENVOR_TEST_DATA) + "/infer/pluck_hp15.wav";
  const auto o = run(std::string(PLENVOR_NAM_EXE) + " run " + PLENVOR_TEST_DATA + "/nam/standard.nam " + filtered +
                     " " + net_out);
  ASSERT_EQ(o.status, 0) << o.out;
  const auto net = wav_channel(net_out);
  std::remove(net_out.c_str());
  const auto played = render("--state " + state);
  std::remove(state.c_str());
  const float level = std::pow(10.0f, static_cast<float>(rig->level_db) / 20.0f);
  const auto dry = wav_channel(PLUCK);
  const std::vector<float> head(dry.begin(), dry.begin() + static_cast<std::ptrdiff_t>(net.size()));
  const std::array<float, plenvor::tovrin::rig::RENDER_KNOBS> knobs{0, 0, 0, 0, 0, 0, 0.0f, 0, 0};
  const auto offline = plenvor::tovrin::rig::render(*rig, knobs, head, 48000.0f);
  ASSERT_GE(played.size(), net.size());
  float peak = 0.0f, worst = 0.0f, worst_offline = 0.0f;
  // The saved state is the rig the first block plays: the two agree from the first frame.
  for (size_t i = 0; i < net.size(); ++i) {
    const float want = level * net[i];
    peak = std::max(peak, std::fabs(want));
    worst = std::max(worst, std::fabs(played[i] - want));
    worst_offline = std::max(worst_offline, std::fabs(offline[i] - want));
  }
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(worst, 1e-4f * std::max(peak, 1.0f));
  EXPECT_LT(worst_offline, 1e-4f * std::max(peak, 1.0f));
  std::printf("capture rig vs plenvor-nam + stages: plug-in %.2g, offline render %.2g (peak %.3g)\n", worst,
              worst_offline, peak);
}

// A capture file of `taps` Linear taps of `weight` with `extra` top-level members.
std::string linear_capture(const std::string& weight, int taps, const std::string& extra = "") {
  std::string list;
  for (int i = 0; i < taps; ++i) list += (i ? ", " : "") + weight;
  return R"({"version": "0.5.2", "architecture": "Linear", "config": {"receptive_field": )" + std::to_string(taps) +
         R"(, "bias": false}, "weights": [)" + list + "]" + extra + "}";
}

// Captures whose output cannot be bounded, loaded as the editor loads them: refused with the
// reason, the plug-in's state left as it was.
TEST(TovrinBundle, CapturesWithoutABoundedOutputAreRefused) {
  const std::string not_finite =
      "this capture's network gives no usable sound: a test signal comes out as values that are not finite "
      "(damaged or absurd weights)";
  const struct {
    std::string text, message;
  } rows[] = {
      {linear_capture("3e38", 33), not_finite},
      {linear_capture("1e6", 33),
       "this capture's network gives no usable sound: a full-scale test signal comes out at +"},
      {linear_capture("1e39", 33), "the capture's weights hold values that are not finite numbers (a damaged file)"},
      {linear_capture("0.01", 33, R"(, "sample_rate": 0)"),
       "this capture's sample_rate (0) is outside the rates Tovrin plays (8000 to 384000 Hz)"},
      {linear_capture("0.01", 33, R"(, "sample_rate": -1e300)"),
       "this capture's sample_rate (-1e+300) is outside the rates Tovrin plays (8000 to 384000 Hz)"},
  };
  for (const auto& r : rows) {
    const std::string path = temp("hostile.nam");
    std::ofstream(path) << r.text;
    plenvor::model::Plugin p;
    p.kind = "tovrin";
    p.params = plenvor::dsp::default_params("tovrin");
    const auto answer = plenvor::commands::plugin_command("tovrin_load", nlohmann::json{{"file", path}}, p);
    const auto* message = std::get_if<std::string>(&answer);
    ASSERT_TRUE(message) << r.text;
    EXPECT_EQ(message->substr(0, r.message.size()), r.message);
    EXPECT_FALSE(p.state) << "the state changed on a refusal";
  }
}

// Whatever the network of a saved rig does (weights that overflow, or a loud one with the level
// at its top), the host hears finite samples within +24 dBFS.
TEST(TovrinBundle, ASavedRigsOutputStaysFiniteAndBounded) {
  const std::string benign = temp("benign.nam");
  std::ofstream(benign) << linear_capture("25", 33);
  plenvor::model::Plugin p;
  p.kind = "tovrin";
  p.params = plenvor::dsp::default_params("tovrin");
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(
      plenvor::commands::plugin_command("tovrin_load", nlohmann::json{{"file", benign}}, p)));
  auto loud = plenvor::tovrin::parse_rig(p.state);
  ASSERT_TRUE(loud && loud->nam);
  loud->level_db = 36.0;
  auto overflowing = *loud;
  const std::vector<float> huge(33, 3e38f);
  overflowing.nam->weights = plenvor::base64::encode_unpadded(
      {reinterpret_cast<const uint8_t*>(huge.data()), huge.size() * sizeof(float)});
  const float ceiling = std::pow(10.0f, 24.0f / 20.0f);
  for (const auto* rig : {&*loud, &overflowing}) {
    const std::string state = state_file(*rig, "hostile.json");
    const auto out = render("--state " + state);
    ASSERT_FALSE(out.empty());
    float peak = 0.0f;
    size_t not_finite = 0;
    for (const float v : out) {
      if (!std::isfinite(v)) ++not_finite;
      else peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(not_finite, 0u);
    EXPECT_LT(peak, ceiling);
  }
}

}  // namespace
