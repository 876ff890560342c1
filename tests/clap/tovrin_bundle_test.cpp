// The built amp rig bundle through plenvor-host: a saved state naming a starting rig plays that
// rig, and the rig's text comes back from the plug-in's state unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "dsp/tovrin/voicing.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";
const std::string PLUCK = std::string(PLENVOR_TEST_DATA) + "/tovrin_pluck.wav";

std::string temp(const std::string& name) { return plenvor::test::scratch_file("tovrin", name); }

// A saved state of the plug-in whose state text is the rig's.
std::string state_file(const plenvor::tovrin::Rig& rig, const std::string& name) {
  const nlohmann::json saved = {{"format", "plenvor-plugin"}, {"version", 1},
                                {"plugin", "com.plenvor.tovrin"}, {"params", nlohmann::json::object()},
                                {"state", plenvor::tovrin::rig_text(rig)}};
  const std::string path = temp(name);
  std::ofstream(path) << saved.dump();
  return path;
}

std::vector<float> render(const std::string& options) {
  const std::string out = temp("out.wav");
  const auto o = run(HOST + "render " + bundle_path("tovrin") + " --in " + PLUCK + " --out " + out + " --tail 0.2 " + options);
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

}  // namespace
