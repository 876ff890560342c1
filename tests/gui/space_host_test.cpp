// plenvor-host gui with the delay, reverb, phaser, flanger and tremolo: each editor's screenshot
// in its accent, and scripted clicks and drags read back through the params extension.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <cmath>
#include <string>

#include "harness/png_file.h"
#include "kit/paint.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/scratch_file.h"

namespace plenvor::test {
namespace {

using Rgb = std::array<uint8_t, 3>;

std::string temp(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor-space-" + name;
}

Output gui(const std::string& bundle, const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path(bundle) + " " + options + " 2>&1");
}

int count(const png::Picture& p, int x0, int y0, int x1, int y1, Rgb c) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
      n += px[0] == c[0] && px[1] == c[1] && px[2] == c[2];
    }
  return n;
}

// The value printed for one parameter after the script ran with the given settings.
double after(const std::string& bundle, const std::string& script, const std::string& settings,
             const std::string& name) {
  const std::string file = temp(bundle + "-" + name + ".txt");
  std::ofstream(file, std::ios::trunc) << script;
  const Output o = gui(bundle, "--input " + file + " " + settings + " --print-param " + name);
  EXPECT_EQ(o.status, 0) << o.out;
  std::smatch m;
  const std::regex value(name + R"(=(-?[0-9.e+-]+))");
  if (!std::regex_search(o.out, m, value)) {
    ADD_FAILURE() << o.out;
    return std::nan("");
  }
  return std::stod(m[1].str());
}

std::string click(float x, float y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 0.2\npress left\nrelease left\nwait 0.3\n";
}

std::string drag_up(float x, float y, float by) {
  std::string s = "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 0.2\npress left\n";
  for (int i = 1; i <= 6; ++i) s += "move " + std::to_string(x) + " " + std::to_string(y - by * i / 6) + "\n";
  return s + "wait 0.1\nrelease left\nwait 0.3\n";
}

TEST(SpaceHostGui, EachEditorOpensInItsAccent) {
  PLENVOR_NEED_XVFB(server);
  // The lit segment is the accent 30 % over #2A2E33; the picture draws the accent itself (the
  // delay its first repeat, 30 % toward white).
  const struct {
    const char* bundle;
    panels::theme::Rgba accent, pictured;
  } cases[] = {
      {"delay", panels::theme::rgb(0x4F, 0xB3, 0xC8), panels::theme::rgb(0x84, 0xCA, 0xD9)},
      {"reverb", panels::theme::rgb(0x9A, 0x7B, 0xD8), panels::theme::rgb(0x9A, 0x7B, 0xD8)},
      {"phaser", panels::theme::rgb(0x57, 0xB8, 0x94), panels::theme::rgb(0x57, 0xB8, 0x94)},
      {"flanger", panels::theme::rgb(0xD9, 0x8A, 0xC0), panels::theme::rgb(0xD9, 0x8A, 0xC0)},
      {"tremolo", panels::theme::rgb(0xD4, 0x6A, 0x6A), panels::theme::rgb(0xD4, 0x6A, 0x6A)},
  };
  const auto rgb_of = [](panels::theme::Rgba c) { return Rgb{c.r, c.g, c.b}; };
  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle);
    const std::string file = (dir / (std::string("space_host_") + c.bundle + ".png")).string();
    const Output o = gui(c.bundle, "--seconds 0.3 --screenshot " + file);
    ASSERT_EQ(o.status, 0) << o.out;
    const auto p = png::read_rgba(file);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->width, 1040);
    ASSERT_EQ(p->height, 640);
    EXPECT_GT(count(*p, 0, 0, 1040, 618, rgb_of(panels::kit::accent_fill(c.accent))), 100);
    EXPECT_GT(count(*p, 12, 60, 1028, 429, rgb_of(c.pictured)), 20);
  }
}

TEST(SpaceHostGui, ClicksAndDragsReadBackThroughTheParameters) {
  PLENVOR_NEED_XVFB(server);
  // The default editors' layout: style and algorithm rows at y 48 across 20..1020; the sync
  // picker's note row (22..352, y 469) and form row (y 494); the tremolo's shape row and the
  // flanger's switch in the second row's free part; the phaser's DEPTH at (695, 476) and its
  // STEREO at (676, 560).
  EXPECT_EQ(after("delay", click(120, 48), "--param style=0 --param ping_pong=1", "ping_pong"), 0);
  EXPECT_EQ(after("delay", click(120, 48), "--param style=2", "style"), 0);
  EXPECT_EQ(after("reverb", click(20 + 1000.0f / 12, 48), "--param algo=0", "algo"), 1);
  EXPECT_NEAR(after("phaser", click(297, 494), "--param sync=1.5", "sync"), 2.0 / 3, 1e-4);
  EXPECT_EQ(after("phaser", click(324.5f, 469), "--param sync=1.5", "sync"), 16);
  EXPECT_EQ(after("phaser", click(104.5f, 469), "--param sync=0", "sync"), 1);
  EXPECT_EQ(after("tremolo", click(22 + (595.28f - 22) / 4 * 2.5f, 553), "", "shape"), 2);
  EXPECT_EQ(after("flanger", click(217.2f, 560), "--param through_zero=0", "through_zero"), 1);
  EXPECT_EQ(after("flanger", click(217.2f, 560), "--param through_zero=1", "through_zero"), 0);
  EXPECT_EQ(after("phaser", drag_up(695, 476, 231), "--param depth=0", "depth"), 1);
  EXPECT_EQ(after("phaser", drag_up(676, 560, 191), "--param spread=0", "spread"), 180);
}

}  // namespace
}  // namespace plenvor::test
