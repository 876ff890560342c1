// plenvor-host gui with the vocoder: its editor under a virtual X server in the Keela colours,
// driven by scripted clicks and drags and read back through the parameters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "harness/png_file.h"
#include "keela/keela_panel.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/scratch_file.h"

namespace plenvor::test {
namespace {

using Rgb = std::array<uint8_t, 3>;

// The vocoder's editor is 1040 x 640 at scale 1; its panel is the window less the 22-point footer.
const panels::keela::Layout LAYOUT = panels::keela::layout_of(ImRect(0, 0, 1040, 618));

std::string temp(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor-vocoder-gui-" + name;
}

Output gui(const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("vocoder") + " " + options + " 2>&1");
}

Rgb at(const png::Picture& p, int x, int y) {
  const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return {px[0], px[1], px[2]};
}

png::Picture read(const std::string& file) {
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  return picture ? *picture : png::Picture{};
}

std::string artifact(const std::string& name) {
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  return std::string(PLENVOR_ARTIFACTS) + "/vocoder_editor_" + name + ".png";
}

// Runs a script (and takes a screenshot at the end) and answers the printed parameters by name.
std::map<std::string, double> scripted(const std::string& script, const std::string& options,
                                       const std::vector<std::string>& names) {
  const std::string file = temp("script.txt");
  std::ofstream(file, std::ios::trunc) << script;
  std::string print;
  for (const std::string& n : names) print += " --print-param " + n;
  const Output o = gui("--input " + file + " " + options + print);
  EXPECT_EQ(o.status, 0) << o.out;
  std::map<std::string, double> values;
  const std::regex line(R"(([a-z0-9_]+)=(-?[0-9.e+-]+|nan))");
  for (auto it = std::sregex_iterator(o.out.begin(), o.out.end(), line); it != std::sregex_iterator(); ++it)
    values[(*it)[1].str()] = std::stod((*it)[2].str());
  for (const std::string& n : names) EXPECT_TRUE(values.count(n)) << n << " not printed: " << o.out;
  return values;
}

std::string point(float x, float y) {
  return std::to_string(static_cast<int>(std::floor(x))) + " " + std::to_string(static_cast<int>(std::floor(y)));
}

std::string click(float x, float y) { return "move " + point(x, y) + "\nwait 0.1\npress left\nrelease left\nwait 0.2\n"; }

// The controls row's boxes, from the row's left edge in width units.
ImRect box(float from_u, float gaps, float width_u) {
  const float x = LAYOUT.inner.Min.x + from_u * LAYOUT.unit + gaps * 6;
  return ImRect(x, LAYOUT.row_top, x + width_u * LAYOUT.unit, LAYOUT.row_bottom);
}

std::string pick(const ImRect& b, int item) {
  return click(b.GetCenter().x, b.GetCenter().y) + click(b.Min.x + 20, b.Max.y + 5 + 15 * item + 6);
}

TEST(HostGuiVocoder, OpensInTheKeelaColours) {
  PLENVOR_NEED_XVFB(server);
  const std::string file = artifact("default");
  const Output o = gui("--seconds 0.4 --screenshot " + file);
  ASSERT_EQ(o.status, 0) << o.out;
  const png::Picture p = read(file);
  ASSERT_EQ(p.width, 1040);
  ASSERT_EQ(p.height, 640);
  const Rgb base{0x07, 0x0A, 0x12};
  EXPECT_EQ(at(p, 0, 0), base);
  EXPECT_EQ(at(p, 1039, 0), base);
  EXPECT_EQ(at(p, 6, 630), base);  // footer
  EXPECT_EQ(at(p, static_cast<int>(LAYOUT.display.Min.x) + 6, static_cast<int>(LAYOUT.display.GetCenter().y) - 20),
            (Rgb{0x0C, 0x11, 0x1D}));
  EXPECT_EQ(at(p, static_cast<int>(LAYOUT.inner.Min.x) + 5, static_cast<int>(LAYOUT.header_y)),
            (Rgb{0xEE, 0x8F, 0xC6}));
}

TEST(HostGuiVocoder, ScriptedControlsReadBackThroughTheParameters) {
  PLENVOR_NEED_XVFB(server);
  const float u = 1, bottom = LAYOUT.inner.Max.y, left = LAYOUT.inner.Min.x;
  std::string script;
  script += pick(box(61 * u, 3, 7), 2);   // key: D
  script += pick(box(68 * u, 4, 15), 1);  // scale: Minor
  const ImRect modes = box(24, 1, 24);
  script += click(modes.Min.x + modes.GetWidth() / 8, modes.GetCenter().y);  // Melody
  script += click(left + 212 + 105, bottom - 11);                           // octave +1
  script += click(left + 125, bottom - 11);                                 // wave: Pulse
  script += click(LAYOUT.inner.Max.x - LAYOUT.freeze_w / 2, LAYOUT.knob_y);
  // BANDS: 38 points up in four moves.
  const float bx = left + 1.5f * LAYOUT.column, by = LAYOUT.knob_y;
  script += "move " + point(bx, by) + "\nwait 0.1\npress left\n";
  for (int k = 1; k <= 4; ++k) script += "move " + point(bx, by - 38.0f * k / 4) + "\nwait 0.05\n";
  script += "wait 0.1\nrelease left\nwait 0.2\n";
  script += pick(box(0, 0, 24), 1);  // carrier: sidechain input
  const std::string file = artifact("sidechain");
  const auto v = scripted(script + "wait 0.3\n", "--screenshot " + file,
                          {"follow_project", "key", "scale", "notes", "octave", "wave", "freeze", "bands", "carrier"});
  EXPECT_EQ(v.at("follow_project"), 0);
  EXPECT_EQ(v.at("key"), 2);
  EXPECT_EQ(v.at("scale"), 1);
  EXPECT_EQ(v.at("notes"), 0);
  EXPECT_EQ(v.at("octave"), 1);
  EXPECT_EQ(v.at("wave"), 2);
  EXPECT_EQ(v.at("freeze"), 1);
  EXPECT_NEAR(v.at("bands"), 24.8, 1e-9);  // a fifth of the knob's 190-point travel: 20 + 0.2 x 24
  EXPECT_EQ(v.at("carrier"), 1);
  // The routing hint in #566176 right of the carrier box, where the harmony controls were.
  const png::Picture p = read(file);
  ASSERT_EQ(p.width, 1040);
  int hint = 0;
  const ImRect c = box(0, 0, 24);
  for (int x = static_cast<int>(c.Max.x) + 12; x < static_cast<int>(c.Max.x) + 400; ++x)
    for (int y = static_cast<int>(c.Min.y); y < static_cast<int>(c.Max.y); ++y) {
      const Rgb px = at(p, x, y);
      hint += px[2] > 0x40 && px[2] < 0x80 && px[0] > 0x30;
    }
  EXPECT_GT(hint, 200);
}

}  // namespace
}  // namespace plenvor::test
