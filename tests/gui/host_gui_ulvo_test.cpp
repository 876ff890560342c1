// plenvor-host gui with the wavetable synth: its editor's header and SYNTH frame at the normal and
// the narrow size while notes play, preset stepping by scripted clicks read back from the saved
// state, and the favourite star kept in the settings folder across reopening and processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dsp/ulvo/presets/presets.h"
#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"
#include "ulvo/root.h"
#include "ulvo/style/palette.h"

namespace plenvor::test {
namespace {

using panels::theme::Rgba;
using shots::at;
using shots::distance;
using shots::temp;
namespace style = panels::ulvo::style;

// plenvor-host gui of the synth with the settings folder `settings`.
Output ulvo_gui(const std::string& settings, const std::string& options) {
  return run("PLENVOR_SETTINGS_DIR=" + settings + " " + std::string(PLENVOR_HOST_EXE) + " gui " +
             bundle_path("ulvo") + " " + options + " 2>&1");
}

std::string fresh_folder(const std::string& name) {
  const std::string dir = temp(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string click(float x, float y) {
  return "move " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
         "\nwait 0.15\npress left\nrelease left\nwait 0.3\n";
}

// Pixels of the picture within the rectangle whose colour is within 2 of `c`.
int count_near(const png::Picture& p, const ImRect& r, Rgba c) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) n += distance(at(p, x, y), c) <= 2;
  return n;
}

TEST(HostGuiUlvo, HeaderAndSynthFrameAtTheNormalAndNarrowSizesWhileNotesPlay) {
  PLENVOR_NEED_XVFB(server);
  const std::string settings = fresh_folder("ulvo-shots");
  const std::string chord = temp("ulvo-chord.txt");
  std::ofstream(chord) << "0 2 48 110\n0 2 55 110\n0 2 60 110\n0 2 64 110\n";
  for (const auto& [w, h] : {std::pair{1040, 640}, std::pair{760, 480}}) {
    SCOPED_TRACE(w);
    const std::string name = "ulvo_editor_" + std::to_string(w) + ".png";
    const std::string file = temp(name);
    const Output o = ulvo_gui(settings, "--size " + std::to_string(w) + "x" + std::to_string(h) +
                                            " --seconds 0.6 --notes " + chord + " --screenshot " + file);
    ASSERT_EQ(o.status, 0) << o.out;
    auto picture = png::read_rgba(file);
    ASSERT_TRUE(picture) << picture.error().message;
    const png::Picture& p = *picture;
    std::filesystem::create_directories(PLENVOR_ARTIFACTS);
    std::filesystem::copy_file(file, std::string(PLENVOR_ARTIFACTS) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    const ImRect panel(0, 0, static_cast<float>(w), static_cast<float>(h) - 22);
    const panels::ulvo::HeaderLayout g = panels::ulvo::header_layout(panel);
    EXPECT_EQ(g.narrow, w < 780);
    // The ground's gradient from #091A21 at the top to #061116 at the bottom of the panel.
    EXPECT_LE(distance(at(p, 2, 2), style::GROUND_TOP), 1);
    EXPECT_LE(distance(at(p, 2, static_cast<int>(panel.Max.y) - 2), style::GROUND_BOTTOM), 1);
    // The selected tab's underline in the accent.
    const ImRect header(g.L, g.T, g.R - 58, g.B);
    EXPECT_GT(count_near(p, header, style::ACCENT), 10);
    // The output meters right of the header, lit by the chord.
    const ImRect meters(g.R - 46, g.C - 9, g.R, g.C + 8);
    const int lit = count_near(p, meters, style::ACCENT) + count_near(p, meters, style::PALE) +
                    count_near(p, meters, style::RED);
    EXPECT_GT(lit, 20) << "meters dark";
    // The separator under the header and the SYNTH view's card below it.
    const int rule = static_cast<int>(std::round(g.B + (g.narrow ? 3 : 6)));
    EXPECT_LE(distance(at(p, static_cast<int>(g.L) + 100, rule), style::LINE), 1);
    const float body_top = g.B + (g.narrow ? 7 : 12);
    EXPECT_LE(distance(at(p, static_cast<int>(g.L) + 3, static_cast<int>(body_top) + 20), style::CARD), 1);
  }
}

// At 1040 x 640 the header is not wide: the next button is centred at (87, 28) and the star at
// (371, 28).
constexpr float NEXT_X = 87, STAR_X = 371, HEADER_C = 28;

TEST(HostGuiUlvo, SteppingClicksLoadPresetsInOrderAndTheStarKeepsAFavourite) {
  PLENVOR_NEED_XVFB(server);
  const std::string settings = fresh_folder("ulvo-settings");
  const auto list = dsp::ulvo::presets::all();
  ASSERT_GT(list.size(), 2u);
  // From "Init": the first preset, then the second (a click sending two patches would skip one).
  std::string script = "wait 0.2\n" + click(NEXT_X, HEADER_C) + "wait 0.3\n" + click(NEXT_X, HEADER_C) + "wait 0.3\n";
  script += "move " + std::to_string(int(STAR_X)) + " 28\nwait 0.6\n" + click(STAR_X, HEADER_C) + "wait 0.3\n";
  const std::string script_file = temp("ulvo-steps.txt");
  std::ofstream(script_file) << script;
  const std::string state = temp("ulvo-state.bin");
  std::filesystem::remove(state);
  const Output o = ulvo_gui(settings, "--size 1040x640 --input " + script_file + " --reopen 3 --state-out " + state);
  ASSERT_EQ(o.status, 0) << o.out;
  const std::string saved = read_text(state);
  EXPECT_NE(saved.find(list[1].name), std::string::npos) << saved.substr(0, 400);
  EXPECT_EQ(saved.find(list[2].name), std::string::npos);
  const Output loaded = run(std::string(PLENVOR_HOST_EXE) + " state load " + bundle_path("ulvo") + " --in " + state + " 2>&1");
  EXPECT_EQ(loaded.status, 0) << loaded.out;
  // The favourite went to the settings folder through "sound_favorite".
  const std::string sounds = read_text(settings + "/sounds.json");
  EXPECT_NE(sounds.find("preset:ulvo:" + list[1].name), std::string::npos) << sounds;

  // Another process with the same settings: stepping to the same preset shows its star filled.
  std::string again = "wait 0.2\n" + click(NEXT_X, HEADER_C) + "wait 0.3\n" + click(NEXT_X, HEADER_C) + "wait 0.3\n";
  again += "move " + std::to_string(int(STAR_X)) + " 28\nwait 0.8\nmove 600 300\nwait 0.3\n";
  std::ofstream(script_file, std::ios::trunc) << again;
  const std::string shot = temp("ulvo-star.png");
  const Output o2 = ulvo_gui(settings, "--size 1040x640 --input " + script_file + " --screenshot " + shot);
  ASSERT_EQ(o2.status, 0) << o2.out;
  auto picture = png::read_rgba(shot);
  ASSERT_TRUE(picture) << picture.error().message;
  EXPECT_LE(distance(at(*picture, static_cast<int>(STAR_X), static_cast<int>(HEADER_C)), style::MACRO), 2);
}

}  // namespace
}  // namespace plenvor::test
