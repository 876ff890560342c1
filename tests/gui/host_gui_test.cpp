// plenvor-host gui: the gate's editor in a window of the host's own under a virtual X server,
// seen through screenshots, scripted input and the parameter read back at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "harness/png_file.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/scratch_file.h"

namespace plenvor::test {
namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb BACKGROUND{0x19, 0x1B, 0x1E};
constexpr Rgb SEPARATOR{0x2C, 0x30, 0x35};
constexpr int FOOTER_TOP = 640 - 22;  // the gate's editor is 1040 x 640 at scale 1

std::string temp(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor-gui-" + name;
}

Output gui(const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("gate") + " " + options + " 2>&1");
}

Rgb at(const png::Picture& p, int x, int y) {
  const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return {px[0], px[1], px[2]};
}

// The brightest red value in a rectangle.
int brightest(const png::Picture& p, int x0, int y0, int x1, int y1) {
  int best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) best = std::max<int>(best, at(p, x, y)[0]);
  return best;
}

png::Picture screenshot(const std::string& options, const std::string& name) {
  const std::string file = temp(name);
  const Output o = gui("--screenshot " + file + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  return picture ? *picture : png::Picture{};
}

TEST(HostGui, ScreenshotShowsTheEditorFrame) {
  PLENVOR_NEED_XVFB(server);
  const png::Picture p = screenshot("--seconds 0.2", "frame.png");
  ASSERT_EQ(p.width, 1040);
  ASSERT_EQ(p.height, 640);
  EXPECT_EQ(at(p, 8, 632), BACKGROUND) << "the footer is filled with the panel's background";
  EXPECT_EQ(at(p, 520, FOOTER_TOP), SEPARATOR) << "the footer's separator line";
  EXPECT_EQ(at(p, 8, FOOTER_TOP), BACKGROUND) << "the separator stops 16 points from the edge";
}

// An editor larger than the screen (the largest size on a smaller screen): X keeps no pixels
// beyond the screen's edge, so the screenshot holds what is on the screen, and says so.
TEST(HostGui, AWindowLargerThanTheScreenIsTakenClipped) {
  if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb server("1280x1024x24");
  ASSERT_TRUE(server.running()) << server.failure();
  const std::string file = temp("clipped.png");
  const Output o = gui("--size 2400x1500 --seconds 0.2 --screenshot " + file);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("the window (2400x1500) does not fit on the screen (1280x1024): the screenshot holds the "
                       "1280x1024 on the screen"),
            std::string::npos)
      << o.out;
  auto p = png::read_rgba(file);
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(p->width, 1280);
  EXPECT_EQ(p->height, 1024);
  EXPECT_EQ(at(*p, 8, 8), BACKGROUND) << "the editor's panel, drawn";
}

TEST(HostGui, FramesComeWithoutTheHostsTimers) {
  PLENVOR_NEED_XVFB(server);
  // The window's own background is black: only drawn frames make this pixel the panel's colour.
  const png::Picture p = screenshot("--seconds 0.3 --timer-support no", "fallback.png");
  ASSERT_EQ(p.width, 1040);
  EXPECT_EQ(at(p, 8, 632), BACKGROUND);
}

TEST(HostGui, ScriptedPointerReachesTheEditor) {
  PLENVOR_NEED_XVFB(server);
  // The footer link at the bottom right takes its bright colour while the pointer is over it.
  const std::string away = temp("away.txt"), over = temp("over.txt");
  std::ofstream(away) << "# the pointer elsewhere\nmove 100 100\nwait 0.2\n";
  std::ofstream(over) << "move 1005 629\nwait 0.2\n";
  const png::Picture idle = screenshot("--input " + away, "idle.png");
  const png::Picture hovered = screenshot("--input " + over, "hovered.png");
  ASSERT_EQ(idle.width, 1040);
  ASSERT_EQ(hovered.width, 1040);
  EXPECT_LE(brightest(idle, 940, FOOTER_TOP + 2, 1030, 640), 0x6E) << "the link in its resting colour";
  EXPECT_GE(brightest(hovered, 940, FOOTER_TOP + 2, 1030, 640), 0xC0) << "the link in its hover colour";
}

TEST(HostGui, BadScriptsAreRefusedWithTheirLine) {
  const std::string file = temp("bad.txt");
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"move 10\n", "line 1: missing y"},
      {"\n# fine\npress left\npress thumb\n", "line 4: unknown button 'thumb'"},
      {"wheel up\n", "line 1: bad wheel steps 'up'"},
      {"click left 4\n", "line 1: click takes 1 to 3 clicks, not '4'"},
      {"key Return sideways\n", "line 1: key takes 'down' or 'up', not 'sideways'"},
      {"wait -1\n", "line 1: wait takes 0 to 3600 seconds"},
      {"text caf\xC3\xA9\n", "line 1: text takes printable ASCII characters only"},
      {"jump 1 2\n", "line 1: unknown step 'jump'"},
      {"move 1 2 3\n", "line 1: unexpected '3'"},
      {"drop \n", "line 1: missing the path to drop"},
      {"drag-param 0\n", "line 1: missing dy"},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::trunc) << c.script;
    const Output o = gui("--input " + file);
    EXPECT_EQ(o.status, 1) << c.script;
    EXPECT_NE(o.out.find(file + ": " + c.message), std::string::npos) << o.out;
  }
  EXPECT_EQ(gui("--seconds soon").status, 1);
  EXPECT_EQ(gui("--timer-support maybe").status, 1);
}

TEST(HostGui, ReopeningTenTimesLeaksNoWindowThreadOrDescriptor) {
  PLENVOR_NEED_XVFB(server);
  const Output o = gui("--reopen 10");
  ASSERT_EQ(o.status, 0) << o.out;
  const std::regex line(R"(reopen (\d+): windows=(\d+) threads=(\d+) fds=(\d+))");
  std::vector<std::string> counts;
  for (auto it = std::sregex_iterator(o.out.begin(), o.out.end(), line); it != std::sregex_iterator(); ++it)
    counts.push_back((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
  ASSERT_EQ(counts.size(), 10u) << o.out;
  EXPECT_EQ(counts.front().substr(0, 2), "1 ") << "one editor window in the host's window";
  for (const std::string& c : counts) EXPECT_EQ(c, counts.front()) << o.out;
}

TEST(HostGui, ParameterIsReadBackAtTheEnd) {
  PLENVOR_NEED_XVFB(server);
  const Output o = gui("--seconds 0.1 --param threshold_db=-30 --print-param threshold_db");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("threshold_db=-30\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("mark_dirty=0\n"), std::string::npos) << "values the host set are no edit: " << o.out;
  EXPECT_EQ(gui("--seconds 0.1 --print-param nothing").status, 1);
}

TEST(HostGui, DraggingTheThresholdLineSetsTheParameterAndMarksTheStateOnce) {
  PLENVOR_NEED_XVFB(server);
  // At the default -45 dB the line crosses the level history (top 33, bottom 482, 84 dB high) at
  // y = 482 - 449 * 39 / 84; 107 points up is 107 * 84 / 449 = 20.0 dB higher.
  const std::string script = temp("drag.txt");
  std::ofstream(script) << "move 499 273.5\nwait 0.3\npress left\nmove 499 240\nmove 499 200\n"
                           "move 499 166.5\nwait 0.1\nrelease left\nwait 0.3\n";
  const Output o = gui("--input " + script + " --print-param threshold_db");
  ASSERT_EQ(o.status, 0) << o.out;
  std::smatch m;
  const std::regex value(R"(threshold_db=(-?[0-9.]+))");
  ASSERT_TRUE(std::regex_search(o.out, m, value)) << o.out;
  EXPECT_NEAR(std::stod(m[1].str()), -25.0, 0.051) << o.out;
  // The host hears once, at the drag's end, that its saved state changed.
  EXPECT_NE(o.out.find("mark_dirty=1\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace plenvor::test
