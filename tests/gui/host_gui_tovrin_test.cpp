// plenvor-host gui with the amp rig: a capture file picked through the (stubbed) open-file dialog
// loads and is shown, the rig in use saved from the rigs list is listed after the editor reopens,
// and the saved state renders a DI phrase differently from the starting rig.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "clap/saved_state.h"
#include "gui/host_shots.h"
#include "json/value.h"
#include "model/plugin.h"
#include "support/xvfb.h"
#include "tovrin/derived.h"

namespace plenvor::test {
namespace {

namespace fs = std::filesystem;
using panels::theme::rgb;

std::string folder(const std::string& name) {
  const std::string dir = shots::temp("tovrin-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes after a WAV file's "data" chunk header.
std::string samples(const std::string& path) {
  const std::string bytes = read_all(path);
  const size_t data = bytes.find("data");
  return data == std::string::npos ? "" : bytes.substr(data + 8);
}

TEST(HostGuiTovrin, APickedCaptureLoadsIsSavedAndListedAfterAReopenAndRendersFromTheState) {
  PLENVOR_NEED_XVFB(server);
  const std::string dir = folder("capture");
  const std::string nam = std::string(PLENVOR_TEST_DATA) + "/nam/nano.nam";
  // The dialog stub answers as the dialog program does: the chosen path on its output.
  const std::string pick = dir + "/pick.sh";
  std::ofstream(pick) << "#!/bin/sh\necho '" << nam << "'\n";
  ASSERT_EQ(chmod(pick.c_str(), 0700), 0);
  const std::string env = "HOME='" + dir + "' PLENVOR_SETTINGS_DIR='" + dir + "/settings' PLENVOR_FILE_DIALOG='" + pick + "' ";

  // The editor opens at 1280 x 800: "Load .nam file…" under the load area's text, then, once the
  // capture has loaded, Save with an empty name field, which saves under the rig's own name.
  const std::string script = dir + "/script.txt";
  std::ofstream(script) << "move 1009 159\nclick\nsettle\nwait 0.5\nmove 1226 271\nclick\nsettle\nwait 0.5\n";
  const std::string shot = dir + "/shot.png", state = dir + "/state.json";
  const Output o = run(env + PLENVOR_HOST_EXE + " gui " + bundle_path("tovrin") + " --input " + script +
                       " --reopen 1 --screenshot " + shot + " --state-out " + state + " 2>&1");
  ASSERT_EQ(o.status, 0) << o.out;

  // The state holds the capture; the panel's record of it carries the capture's summary.
  auto decoded = clap::Saved::decode(read_all(state));
  ASSERT_TRUE(decoded);
  model::Plugin plugin;
  plugin.id = "plugin";
  plugin.state = decoded->state;
  panels::tovrin::Derived d;
  panels::tovrin::derive(d, plugin, 1);
  ASSERT_TRUE(d.capture_summary) << (decoded->state ? *decoded->state : "no state");
  EXPECT_TRUE(d.capture_summary->starts_with("WaveNet")) << *d.capture_summary;

  // The user rig exists in the store, and the reopened editor lists it, marked as the rig in use.
  const Output rigs = run(env + PLENVOR_HOST_EXE + " command " + bundle_path("tovrin") + " tovrin_rigs '{}' 2>&1");
  ASSERT_EQ(rigs.status, 0) << rigs.out;
  const json::Value listed = json::Value::parse(rigs.out.substr(std::min(rigs.out.find('{'), rigs.out.size())), nullptr, false);
  ASSERT_TRUE(listed.is_object() && listed.contains("user_rigs")) << rigs.out;
  ASSERT_EQ(listed["user_rigs"].size(), 1u) << rigs.out;
  EXPECT_EQ(listed["user_rigs"][0]["name"], d.name);
  auto picture = png::read_rgba(shot);
  ASSERT_TRUE(picture);
  fs::create_directories(PLENVOR_ARTIFACTS);
  fs::copy_file(shot, fs::path(PLENVOR_ARTIFACTS) / "tovrin_editor_capture.png", fs::copy_options::overwrite_existing);
  EXPECT_LE(shots::distance(shots::at(*picture, 924, 339), rgb(0x9C, 0xE6, 0xEE)), 8);

  // A DI phrase through the saved state against the starting rig.
  const std::string pluck = std::string(PLENVOR_TEST_DATA) + "/tovrin_pluck.wav";
  const std::string with = dir + "/with.wav", without = dir + "/without.wav";
  const std::string render = env + PLENVOR_HOST_EXE + " render " + bundle_path("tovrin") + " --in " + pluck + " --tail 0.2";
  ASSERT_EQ(run(render + " --state " + state + " --out " + with).status, 0);
  ASSERT_EQ(run(render + " --out " + without).status, 0);
  const std::string a = samples(with), b = samples(without);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 1000u);
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_GT(differing, a.size() / 4);
}

}  // namespace
}  // namespace plenvor::test
