// plenvor-host gui with the wavetable synth's PRESETS view: a search and a double click load a
// preset (named by the saved state) and put it first in the recent file, also over a recent file
// that is too large or not JSON; the save form writes user presets inside the presets folder and
// leaves factory names alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "dsp/ulvo/presets/presets.h"
#include "fx_presets/store.h"
#include "gui/host_shots.h"
#include "support/file_bytes.h"
#include "support/settings_folder.h"
#include "support/xvfb.h"
#include "text/case.h"
#include "ulvo/browser/model.h"
#include "ulvo/style/palette.h"

namespace plenvor::test {
namespace {

namespace fs = std::filesystem;

// At 1200 x 700 (a panel of 1200 x 678): the preset box at (200, 28) opens the browser; the list's
// first row is centred at y 146; the save form's field at (980, 629) and its button at (1145, 629).
constexpr const char* OPEN = "move 200 28\nwait 0.2\nclick left\nwait 0.4\n";
constexpr const char* FIRST_ROW = "move 500 146\nwait 0.2\nclick left 2\nwait 0.5\n";

Output presets_gui(const fs::path& settings, const std::string& script, const std::string& options) {
  const std::string file = shots::temp("ulvo-presets-script.txt");
  std::ofstream(file, std::ios::trunc) << script;
  return run("PLENVOR_SETTINGS_DIR=" + settings.string() + " " + std::string(PLENVOR_HOST_EXE) + " gui " +
             bundle_path("ulvo") + " --size 1200x700 --input " + file + " " + options + " 2>&1");
}

// Whether the script's text step can type it.
bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c < 127; });
}

// A factory preset whose own name, searched for, shows that preset alone.
std::string unique_name() {
  panels::ulvo::browser::Browser b;
  b.build_from(dsp::ulvo::presets::all(), {});
  for (const auto& p : dsp::ulvo::presets::all()) {
    b.query = p.name;
    b.refilter();
    if (ascii(p.name) && b.shown.size() == 1) return p.name;
  }
  return "";
}

TEST(HostGuiUlvoPresets, SearchAndDoubleClickLoadAPresetThatTheRecentFileListsFirst) {
  PLENVOR_NEED_XVFB(server);
  const std::string name = unique_name();
  ASSERT_FALSE(name.empty());
  const std::string script = std::string(OPEN) + "text " + name + "\nwait 0.4\n" + FIRST_ROW;
  // Without a recent file, with one of 10 MB and with one that is not JSON: the browser works and
  // the list read is empty, so the new file holds the loaded preset alone.
  for (const std::string& before : {std::string(), std::string(10 << 20, ' ') + "[\"Old\"]", std::string("[\"Old\",")}) {
    SCOPED_TRACE(before.size());
    SettingsFolder settings;
    if (!before.empty()) settings.write("ulvo-recent.json", before);
    const std::string state = shots::temp("ulvo-presets-state.bin");
    fs::remove(state);
    const std::string shot = shots::temp("ulvo_presets.png");
    const Output o = presets_gui(settings.path(), script, "--state-out " + state + " --screenshot " + shot);
    ASSERT_EQ(o.status, 0) << o.out;
    auto picture = png::read_rgba(shot);
    ASSERT_TRUE(picture) << picture.error().message;
    fs::create_directories(PLENVOR_ARTIFACTS);
    fs::copy_file(shot, std::string(PLENVOR_ARTIFACTS) + "/ulvo_presets.png", fs::copy_options::overwrite_existing);
    // The library's selected section, All presets, is marked by a bar in the accent at its left.
    EXPECT_LE(shots::distance(shots::at(*picture, 16, 95), panels::ulvo::style::ACCENT), 2);
    EXPECT_NE(read_bytes(state).find(name), std::string::npos) << "the saved state names no preset";
    EXPECT_EQ(settings.read("ulvo-recent.json"), "[\"" + name + "\"]");
    for (const auto& entry : fs::directory_iterator(settings.path()))
      EXPECT_EQ(entry.path().filename().string().find(".ulvo-recent-"), std::string::npos) << "a temporary file stayed";
  }
}

TEST(HostGuiUlvoPresets, SaveFormWritesUserPresetsInsideTheFolderAndRefusesFactoryNames) {
  PLENVOR_NEED_XVFB(server);
  SettingsFolder settings;
  std::string factory;
  for (const auto& p : dsp::ulvo::presets::all())
    if (factory.empty() && ascii(p.name)) factory = text::to_lower(p.name);  // refused in any case
  std::string script = OPEN;
  for (const std::string& typed : {std::string("My Pad"), factory, std::string("../up/..x"), std::string(".hidden")})
    script += "move 980 629\nwait 0.2\nclick left\nwait 0.2\ntext " + typed + "\nwait 0.2\nmove 1145 629\nwait 0.2\nclick left\nwait 0.5\n";
  const Output o = presets_gui(settings.path(), script, "");
  ASSERT_EQ(o.status, 0) << o.out;
  // What the browser lists after a reopen: the user presets of the settings folder.
  panels::ulvo::browser::Browser b;
  b.build();
  b.cat = panels::ulvo::browser::Cat{panels::ulvo::browser::Cat::User, 0};
  b.refilter();
  std::vector<std::string> names;
  for (size_t i : b.shown) names.push_back(b.rows[i].name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"../up/..x", ".hidden", "My Pad"}));
  for (size_t i : b.shown) EXPECT_FALSE(b.rows[i].category.empty());
  // Every file written lies inside the presets folder; none of them is the factory name's.
  const fs::path presets = fx_presets::dir("ulvo");
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(settings.path())) {
    if (!entry.is_regular_file() || entry.path().filename() == "ulvo-recent.json") continue;
    ++files;
    EXPECT_EQ(entry.path().parent_path(), presets) << entry.path();
  }
  EXPECT_EQ(files, 3u);
  EXPECT_FALSE(fx_presets::find("ulvo", factory));
}

}  // namespace
}  // namespace plenvor::test
