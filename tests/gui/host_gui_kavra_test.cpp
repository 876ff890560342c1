// plenvor-host gui with the analog synth: its editor at the default and the smallest size while a
// chord plays (the header meter and the filter curve lit), and the header's arrows stepping through
// the factory presets, read back from the saved state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dsp/kavra/presets.h"
#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "kavra/kit.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

using panels::theme::Rgba;
using shots::at;
using shots::distance;
using shots::temp;
namespace kavra = panels::kavra;

Output kavra_gui(const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("kavra") + " " + options + " 2>&1");
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string click(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\nwait 0.15\npress left\nrelease left\nwait 0.4\n";
}

// A pixel of the filter curve's line: between orange and amber, a quarter to two thirds of the way.
bool curve_coloured(Rgba c) {
  if (c.r < 243 || c.g < 150 || c.g > 176) return false;
  const float expected_b = 63 + (static_cast<float>(c.g) - 143) * 27.0f / 46;
  return std::abs(static_cast<float>(c.b) - expected_b) <= 4;
}

png::Picture shot(int w, int h, const std::string& options) {
  const std::string name = "kavra_editor_" + std::to_string(w) + ".png";
  const std::string file = temp(name);
  const Output o = kavra_gui("--size " + std::to_string(w) + "x" + std::to_string(h) + " " + options +
                             " --screenshot " + file);
  EXPECT_EQ(o.status, 0) << o.out;
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  if (!picture) return {};
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  std::filesystem::copy_file(file, std::string(PLENVOR_ARTIFACTS) + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
  return *picture;
}

TEST(HostGuiKavra, EditorAtTheDefaultAndSmallestSizeWhileAChordPlays) {
  PLENVOR_NEED_XVFB(server);
  const std::string chord = temp("kavra-chord.txt");
  std::ofstream(chord) << "0 60 48 110\n0 60 55 110\n0 60 60 110\n";  // held however slow the run
  for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{1260, 760}}) {
    SCOPED_TRACE(w);
    const png::Picture p = shot(w, h, "--seconds 0.8 --notes " + chord);
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    EXPECT_LE(distance(at(p, 3, 3), kavra::BG), 1);
    // The level meter: a well from xr - 70 to xr (xr = w - 10) on the header's centre line, lit.
    int lit = 0;
    for (int x = w - 80; x < w - 10; ++x) lit += distance(at(p, x, 27), kavra::WELL) > 8;
    EXPECT_GT(lit, 10) << "meter dark";
    // The filter curve drawn in the body above the envelopes.
    int curve = 0;
    for (int y = 60; y < h / 2; ++y)
      for (int x = 0; x < w; ++x) curve += curve_coloured(at(p, x, y));
    EXPECT_GT(curve, 150) << "no filter curve";
  }
}

// The left edge of the "‹" arrow: the first pixel right of the title in the arrows' fill.
int arrow_left(const png::Picture& p) {
  for (int x = 60; x < 300; ++x)
    if (distance(at(p, x, 20), kavra::CARD) <= 1 && distance(at(p, x + 20, 20), kavra::CARD) <= 1) return x;
  return -1;
}

TEST(HostGuiKavra, ArrowsStepThroughTheFactoryPresets) {
  PLENVOR_NEED_XVFB(server);
  const auto list = dsp::kavra::presets::all();
  ASSERT_GT(list.size(), 2u);
  const int left = arrow_left(shot(1280, 800, "--seconds 0.3"));
  ASSERT_GT(left, 0);
  const int prev = left + 12, next = left + 26 + 12;
  const std::string script_file = temp("kavra-steps.txt");
  const std::string state = temp("kavra-state.bin");
  // The saved state carries the plug-in's state text {"preset":"<name>"} as a JSON string.
  const auto named = [](std::string_view name) { return "\\\"preset\\\":\\\"" + std::string(name) + "\\\""; };
  const auto run_steps = [&](const std::string& script) {
    std::ofstream(script_file, std::ios::trunc) << "wait 0.3\n" + script + "wait 0.3\n";
    std::filesystem::remove(state);
    const Output o = kavra_gui("--size 1280x800 --input " + script_file + " --state-out " + state);
    EXPECT_EQ(o.status, 0) << o.out;
    return read_text(state);
  };
  // From "Init" the next arrow loads the first preset, then the second.
  const std::string two = run_steps(click(next, 27) + click(next, 27));
  EXPECT_NE(two.find(named(list[1].name)), std::string::npos) << two.substr(two.size() - std::min<size_t>(two.size(), 200));
  EXPECT_EQ(two.find(named(list[2].name)), std::string::npos);
  // Back from the first wraps to the last.
  const std::string back = run_steps(click(next, 27) + click(prev, 27));
  EXPECT_NE(back.find(named(list.back().name)), std::string::npos) << back.substr(back.size() - std::min<size_t>(back.size(), 200));
}

}  // namespace
}  // namespace plenvor::test
