// `plenvor-host command`: the engine's commands run on a plug-in loaded from its bundle, as its
// editor runs them, and the state they leave saved for `render --state`. A generated capture
// loaded into the amp rig and a recording cut by the slicer render as they should; a failing
// command changes nothing and says why; the synthesizers list their presets and suggest the
// nearest names for misspelt ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/wav_writer.h"
#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

namespace fs = std::filesystem;
using plenvor::test::bundle_path;
using plenvor::test::run;
using plenvor::test::run_measured;

const std::string HOST = std::string(PLENVOR_HOST_EXE) + " ";
const std::string PLUCK = std::string(PLENVOR_TEST_DATA) + "/tovrin_pluck.wav";

std::string temp(const std::string& name) { return plenvor::test::scratch_file("command", name); }

// The arguments as one shell word.
std::string quoted(const nlohmann::json& args) { return "'" + args.dump() + "'"; }

// The rendering's left channel; `status` is the host's exit status expected (1 when it is silent).
std::vector<float> rendered(const std::string& bundle, const std::string& options, int status = 0) {
  const std::string out = temp("out.wav");
  const auto o = run(HOST + "render " + bundle_path(bundle) + " --out " + out + " " + options);
  EXPECT_EQ(o.status, status) << options;
  auto read = plenvor::host::read_wav(out);
  fs::remove(out);
  return read ? read->channels[0] : std::vector<float>{};
}

double rms(const std::vector<float>& x) {
  double sum = 0.0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

TEST(HostCommand, ACaptureLoadedIntoTheAmpRigRendersFromTheSavedState) {
  const std::string nam = std::string(PLENVOR_TEST_DATA) + "/nam/nano.nam", state = temp("capture.json");
  const auto o = run(HOST + "command " + bundle_path("tovrin") + " tovrin_load " + quoted({{"file", nam}}) +
                     " --state-out " + state);
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_TRUE(nlohmann::json::parse(o.out).contains("rig")) << o.out;
  // The saved state is the plug-in's, holding the rig with its capture.
  std::ifstream in(state);
  const auto saved = nlohmann::json::parse(in);
  EXPECT_EQ(saved["plugin"], "com.plenvor.tovrin");
  EXPECT_TRUE(nlohmann::json::parse(saved["state"].get<std::string>()).contains("nam"));

  const auto capture = rendered("tovrin", "--in " + PLUCK + " --tail 0.2 --state " + state);
  const auto starter = rendered("tovrin", "--in " + PLUCK + " --tail 0.2");
  ASSERT_EQ(capture.size(), starter.size());
  for (float v : capture) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(rms(capture), 1e-3);
  double diff = 0.0;
  for (size_t i = 0; i < capture.size(); ++i) diff = std::max(diff, static_cast<double>(std::fabs(capture[i] - starter[i])));
  EXPECT_GT(diff, 1e-2) << "the capture's rig sounds like the default rig";

  // A starting rig by a loose name, then the knobs on the state it left.
  const std::string rig = temp("rig.json");
  ASSERT_EQ(run(HOST + "command " + bundle_path("tovrin") + " tovrin_load '{\"rig\": \"clean bass\"}' --state-out " + rig).status, 0);
  const auto set = run(HOST + "command " + bundle_path("tovrin") + " tovrin_set '{\"gain\": \"+3 dB\"}' --state " + rig +
                       " --state-out " + rig);
  ASSERT_EQ(set.status, 0);
  EXPECT_EQ(nlohmann::json::parse(set.out)["edits"]["gain"], 3.0);
}

TEST(HostCommand, ARecordingCutByTheSlicerPlaysItsSlicesFromTheSavedState) {
  const fs::path chops = temp("chops");
  ::setenv("PLENVOR_CHOPS_DIR", chops.c_str(), 1);
  // Two notes a second apart: a cut by the grid gives a slice to each pad.
  std::vector<float> tone = plenvor::test::sine(220.0, 48000.0, 96000, 0.5);
  const std::string source = temp("phrase.wav"), state = temp("chop.json");
  ASSERT_TRUE(plenvor::assets::write_wav(source, std::vector<std::vector<float>>{tone}, 24, 48000.0).ok());
  const nlohmann::json args = {{"source", source}, {"how", "grid"}, {"bpm", 120}, {"grid", 1}};
  const auto o = run(HOST + "command " + bundle_path("chop") + " chop " + quoted(args) + " --state-out " + state);
  ASSERT_EQ(o.status, 0) << o.out;
  const auto reply = nlohmann::json::parse(o.out);
  EXPECT_GE(reply["cuts"].get<int>(), 2);
  EXPECT_EQ(reply["from"], "command_ARecordingCutByTheSlicerPlaysItsSlicesFromTheSavedState_phrase");
  size_t written = 0;
  for (const auto& f : fs::directory_iterator(chops)) written += f.path().extension() == ".wav";
  EXPECT_EQ(written, 1u) << "the cut recording is kept in the chops folder";

  const std::string notes = temp("pads.txt");
  std::ofstream(notes) << "0 0.4 36\n0.5 0.4 37\n";
  const auto played = rendered("chop", "--state " + state + " --notes " + notes);
  // The slices peak where the recording does: scaled to 0.89 when it was cut.
  float peak = 0.0f;
  for (float v : played) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.1f);
  EXPECT_LT(peak, 1.0f);
  const auto none = rendered("chop", "--notes " + notes, 1);
  EXPECT_EQ(rms(none), 0.0) << "without the state the slicer has nothing to play";
  ::unsetenv("PLENVOR_CHOPS_DIR");
}

TEST(HostCommand, FailuresSayWhyAndWriteNoState) {
  struct Case {
    const char* bundle;
    const char* name;
    const char* args;
    const char* said;
  };
  const Case cases[] = {
      {"tovrin", "tovrin_load", R"({"rig": "zzz"})", "no rig 'zzz'. Starting rigs: "},
      {"tovrin", "tovrin_fly", "{}", "tovrin has no command 'tovrin_fly'"},
      {"tovrin", "tovrin_set", "{gain: 3}", "the arguments are not JSON"},
      {"gate", "chop", "{}", "gate has no command 'chop'"},
      {"kavra", "kavra_pach", "{}", "kavra has no command 'kavra_pach'; did you mean kavra_patch?"},
      {"lindell", "lindell_audition", R"({"chord": "C"})", "lindell has no command 'lindell_audition'"},
      {"lindell", "lindell_set", R"({"sett": "Gospel"})", "lindell_set takes no 'sett'; did you mean set?"},
      {"ulvo", "synth_patch", R"({"preset": "Reeze"})", "no preset named 'Reeze'. Closest: Reese"},
      {"kavra", "kavra_patch", R"({"preset": "Rubberfunc"})", "no Kavra preset 'Rubberfunc'. Close: Rubber Funk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = temp("never.json");
    const auto o = run_measured(HOST + "command " + bundle_path(c.bundle) + " " + c.name + " '" + c.args +
                                "' --state-out " + out);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find(c.said), std::string::npos) << o.out;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(HostCommand, TheSynthesizersListTheirPresets) {
  const auto ulvo = run(HOST + "command " + bundle_path("ulvo") + " synth_presets '{\"category\": \"BASS\"}'");
  ASSERT_EQ(ulvo.status, 0);
  const auto bass = nlohmann::json::parse(ulvo.out);
  ASSERT_EQ(bass["presets"].size(), 1u);
  EXPECT_EQ(bass["count"], bass["presets"]["bass"].size());
  EXPECT_EQ(bass["presets"]["bass"][0], "Sub Sine");
  const auto kavra = run(HOST + "command " + bundle_path("kavra") + " kavra_presets '{\"all\": true}'");
  ASSERT_EQ(kavra.status, 0);
  const auto all = nlohmann::json::parse(kavra.out);
  EXPECT_EQ(all["count"], 138);
  EXPECT_EQ(all["presets"]["bass"][0], "Rubber Funk");
  const auto none = run_measured(HOST + "command " + bundle_path("kavra") + " kavra_presets '{\"category\": \"polka\"}'");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("no presets in category 'polka'; the categories: bass, lead"), std::string::npos) << none.out;
}

}  // namespace
