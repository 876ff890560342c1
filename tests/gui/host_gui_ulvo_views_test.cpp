// plenvor-host gui with the wavetable synth's views: each view at 1280 x 800 and at the narrow
// 760 x 480 while a chord plays, with the source families' colours where the chips and cards put
// them; a scripted tile drag in the FX view that reorders the rack, read back from the saved state
// and heard in a render.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "ulvo/root.h"
#include "ulvo/style/palette.h"
#include "ulvo/synth/synth_layout.h"

namespace plenvor::test {
namespace {

using panels::theme::Rgba;
using shots::at;
using shots::distance;
using shots::temp;
namespace style = panels::ulvo::style;

std::string settings_folder() {
  const std::string dir = temp("ulvo-views-settings");
  std::filesystem::create_directories(dir);
  return dir;
}

Output ulvo_gui(const std::string& options) {
  return run("PLENVOR_SETTINGS_DIR=" + settings_folder() + " " + std::string(PLENVOR_HOST_EXE) + " gui " +
             bundle_path("ulvo") + " " + options + " 2>&1");
}

std::string click(ImVec2 p) {
  return "move " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) +
         "\nwait 0.15\npress left\nrelease left\nwait 0.4\n";
}

std::string script_file(const std::string& name, const std::string& text) {
  const std::string file = temp(name);
  std::ofstream(file) << text;
  return file;
}

int count_near(const png::Picture& p, const ImRect& r, Rgba c) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < std::min(static_cast<int>(r.Max.y), p.height); ++y)
    for (int x = static_cast<int>(r.Min.x); x < std::min(static_cast<int>(r.Max.x), p.width); ++x)
      n += distance(at(p, x, y), c) <= 2;
  return n;
}

std::string chord_file() {
  const std::string file = temp("ulvo-views-chord.txt");
  std::ofstream(file) << "0 3 48 110\n0 3 55 110\n0 3 60 110\n0 3 64 110\n";
  return file;
}

// The chord held for a minute: however slowly a loaded machine runs the editor, it still sounds
// when the screenshot is taken (a shorter loop has a gap where every envelope is released).
std::string held_chord_file() {
  const std::string file = temp("ulvo-views-held-chord.txt");
  std::ofstream(file) << "0 60 48 110\n0 60 55 110\n0 60 60 110\n0 60 64 110\n";
  return file;
}

// The body of the editor's panel (the window less its 22-point status line).
ImRect body_of(int w, int h) {
  const auto g = panels::ulvo::header_layout(ImRect(0, 0, static_cast<float>(w), static_cast<float>(h) - 22));
  return ImRect(g.L, g.B + (g.narrow ? 7.0f : 12.0f), g.R, static_cast<float>(h) - 22 - g.m);
}

struct Shot {
  std::string name;
  std::string script;  // clicks that reach the view
  ImRect sources;      // where the source chips lie, empty when the view shows none
};

TEST(HostGuiUlvoViews, EveryViewAtTheNormalAndNarrowSizes) {
  PLENVOR_NEED_XVFB(server);
  // A macro up, LFO 1 and a held envelope 2 routed, so that every family lights its chips; LFO 1
  // starts each note at its crest and crawls from there, so whenever the screenshot falls it is high.
  const std::string params =
      "--param macro1=0.8 --param mod1_src=5 --param mod1_dst=1 --param mod1_amt=0.3 --param mod2_src=2 --param mod2_dst=2 "
      "--param mod2_amt=0.2 --param env2_sustain=1 --param lfo1_rate=0.01 --param lfo1_phase=0.25";
  const ImRect wide = body_of(1280, 800), narrow = body_of(760, 480);
  const panels::ulvo::SynthGrid g = panels::ulvo::synth_grid(wide);
  const ImVec2 routings(g.mod.Max.x - 75, g.mod.Min.y + 14), rack(g.fx.Max.x - 51, g.fx.Min.y + 14);
  const ImRect strip(wide.Min.x, wide.Max.y - 94, wide.Max.x, wide.Max.y);
  // Narrow: the compact tabs end 58 points left of the right margin; the preset box from x 92.
  const float tabs_right = 754 - 58, tabs_y = 20;
  const Shot shots[] = {
      {"ulvo_view_synth_1280.png", "", g.mod},
      {"ulvo_view_mod_1280.png", click(routings), strip},
      {"ulvo_view_fx_1280.png", click(rack), ImRect()},
      {"ulvo_view_presets_1280.png", click(ImVec2(220, 28)), ImRect()},
      {"ulvo_view_compact_760.png", "", ImRect()},
      {"ulvo_view_mod_760.png", click(ImVec2(tabs_right - 78, tabs_y)), ImRect()},
      {"ulvo_view_fx_760.png", click(ImVec2(tabs_right - 26, tabs_y)), ImRect()},
      {"ulvo_view_presets_760.png", click(ImVec2(150, tabs_y)), ImRect()},
  };
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.name);
    const bool big = s.name.find("1280") != std::string::npos;
    const std::string file = temp(s.name);
    std::string options = "--size " + std::string(big ? "1280x800" : "760x480") + " --seconds 0.8 --notes " + held_chord_file() +
                          " " + params + " --screenshot " + file;
    if (!s.script.empty()) options += " --input " + script_file(s.name + ".txt", "wait 0.3\n" + s.script);
    const Output o = ulvo_gui(options);
    ASSERT_EQ(o.status, 0) << o.out;
    auto picture = png::read_rgba(file);
    ASSERT_TRUE(picture) << picture.error().message;
    std::filesystem::create_directories(PLENVOR_ARTIFACTS);
    std::filesystem::copy_file(file, std::string(PLENVOR_ARTIFACTS) + "/" + s.name,
                               std::filesystem::copy_options::overwrite_existing);
    const png::Picture& p = *picture;
    // Every view fills the body with its cards.
    const ImRect body = big ? wide : narrow;
    EXPECT_LE(distance(at(p, static_cast<int>(body.Min.x) + 3, static_cast<int>(body.Min.y) + 20), style::CARD), 1);
    if (s.sources.GetWidth() > 0) {
      EXPECT_GT(count_near(p, s.sources, style::ENV), 4) << "envelope chips";
      EXPECT_GT(count_near(p, s.sources, style::LFO), 4) << "LFO chips";
      EXPECT_GT(count_near(p, s.sources, style::MACRO), 4) << "macro chips";
    }
  }
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A render of the chord through the synth with the options; the bytes of the WAV file.
std::string render(const std::string& name, const std::string& options) {
  const std::string out = temp(name);
  const Output o = run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("ulvo") + " --notes " + chord_file() +
                       " --out " + out + " " + options + " 2>&1");
  EXPECT_EQ(o.status, 0) << o.out;
  return read_text(out);
}

TEST(HostGuiUlvoViews, TileDragReordersTheRackAndTheSoundFollows) {
  PLENVOR_NEED_XVFB(server);
  const std::string units = "--param fx_dist_on=1 --param fx_dist_drive_db=30 --param fx_filter_on=1 --param fx_filter_cutoff=400";
  const panels::ulvo::SynthGrid g = panels::ulvo::synth_grid(body_of(1280, 800));
  // The rack's tiles at 1280 wide: one row from x 20, 63.53 points wide and 10 apart, centred at y 107.
  const float t = (1240 - 160) / 17.0f;
  const int y = 107, dist = static_cast<int>(20 + t / 2), filter = static_cast<int>(20 + t + 10 + t / 2);
  std::string script = "wait 0.3\n" + click(ImVec2(g.fx.Max.x - 51, g.fx.Min.y + 14));
  script += "move " + std::to_string(dist) + " " + std::to_string(y) + "\nwait 0.1\npress left\nwait 0.1\n";
  for (int x = dist; x <= filter; x += 12) script += "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 0.05\n";
  script += "move " + std::to_string(filter) + " " + std::to_string(y) + "\nwait 0.1\nrelease left\nwait 0.4\n";
  const std::string state = temp("ulvo-rack-state.bin");
  std::filesystem::remove(state);
  const Output o = ulvo_gui("--size 1280x800 --input " + script_file("ulvo-rack.txt", script) + " " + units +
                            " --state-out " + state + " --print-param fx_dist_pos --print-param fx_filter_pos");
  ASSERT_EQ(o.status, 0) << o.out;
  const double dist_pos = shots::printed(o, "fx_dist_pos"), filter_pos = shots::printed(o, "fx_filter_pos");
  ASSERT_LT(filter_pos, dist_pos) << o.out;  // the filter now runs first
  // The saved state holds the new order: setting it again changes nothing, the old order sounds
  // different.
  const std::string from_state = "--state " + state;
  const std::string moved = render("ulvo-rack-moved.wav", from_state);
  const std::string again = render("ulvo-rack-again.wav", from_state + " --param fx_filter_pos=" + std::to_string(filter_pos) +
                                                            " --param fx_dist_pos=" + std::to_string(dist_pos));
  const std::string old = render("ulvo-rack-old.wav", from_state + " --param fx_filter_pos=" + std::to_string(dist_pos) +
                                                        " --param fx_dist_pos=" + std::to_string(filter_pos));
  ASSERT_GT(moved.size(), 1000u);
  EXPECT_TRUE(moved == again) << "the state's order is not the one printed";
  EXPECT_FALSE(moved == old) << "the old order sounds the same";
}

}  // namespace
}  // namespace plenvor::test
