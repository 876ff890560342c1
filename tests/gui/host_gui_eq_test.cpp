// plenvor-host gui with the EQ: its editor under a virtual X server, seen through screenshots
// (kept in the artifacts folder), driven by scripted input and read back through the parameters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fx/eq/eq_panel.h"
#include "harness/png_file.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/scratch_file.h"

namespace plenvor::test {
namespace {

using panels::fx::EqAxes;
using Rgb = std::array<uint8_t, 3>;

// The EQ's editor is 1040 x 640 at scale 1; its panel is the window less the 22-point footer.
const EqAxes AXES = panels::fx::eq_axes(panels::fx::eq_layout(ImRect(0, 0, 1040, 618)).graph, 12);

std::string temp(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor-eq-gui-" + name;
}

Output gui(const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("eq") + " " + options + " 2>&1");
}

Rgb at(const png::Picture& p, int x, int y) {
  const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return {px[0], px[1], px[2]};
}

Rgb rgb_of(panels::theme::Rgba c) { return {c.r, c.g, c.b}; }

// A screenshot, also kept in the artifacts folder under `name`.
png::Picture screenshot(const std::string& options, const std::string& name) {
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  const std::string file = std::string(PLENVOR_ARTIFACTS) + "/eq_editor_" + name + ".png";
  const Output o = gui("--screenshot " + file + " " + options);
  EXPECT_EQ(o.status, 0) << o.out;
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  return picture ? *picture : png::Picture{};
}

// Runs a script and answers the printed parameters by name.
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

// Whole points, as the GUI sees the pointer.
std::string point(float x, float y) {
  return std::to_string(static_cast<int>(std::floor(x))) + " " + std::to_string(static_cast<int>(std::floor(y)));
}

std::string double_click(float x, float y) {
  return "move " + point(x, y) + "\nwait 0.1\nclick left 2\nwait 0.4\n";
}

TEST(HostGuiEq, EmptyEditorShowsHintsAndTheFlatSum) {
  PLENVOR_NEED_XVFB(server);
  const png::Picture p = screenshot("--seconds 0.2", "empty");
  ASSERT_EQ(p.width, 1040);
  ASSERT_EQ(p.height, 640);
  const int row = static_cast<int>(std::floor(AXES.y0));  // 14 + half below the graph's top
  ASSERT_EQ(AXES.y0, 41 + 14 + AXES.half);
  for (const int x : {100, 300, 900}) EXPECT_EQ(at(p, x, row), rgb_of(panels::fx::SUM_A)) << x;
  // The hint lines above the 0 dB line, centred on the graph.
  int bright = 0, dim = 0;
  for (int x = 420; x < 620; ++x) {
    for (int y = row - 30; y < row - 14; ++y) bright += at(p, x, y)[0] > 0x70;
    for (int y = row - 11; y < row - 1; ++y) dim += at(p, x, y)[0] > 0x40;
  }
  EXPECT_GT(bright, 40);
  EXPECT_GT(dim, 40);
}

TEST(HostGuiEq, HandlesSitAtTheirBandsInTheirColours) {
  PLENVOR_NEED_XVFB(server);
  struct Band {
    int n, type;
    double freq, gain;
  };
  const Band bands[] = {{10, 0, 200, 6}, {11, 2, 5000, -3}, {12, 5, 1200, 0}, {3, 0, 60, -8}};
  std::string params;
  for (const Band& b : bands) {
    const std::string pre = " --param b" + std::to_string(b.n) + "_";
    params += pre + "on=1" + pre + "type=" + std::to_string(b.type) + pre + "freq=" + std::to_string(b.freq) + pre +
              "gain=" + std::to_string(b.gain);
  }
  const png::Picture p = screenshot("--seconds 0.2" + params, "handles");
  ASSERT_EQ(p.width, 1040);
  for (const Band& b : bands) {
    const float x = AXES.band_x(b.freq), y = AXES.gain_y(b.type == 5 ? 0 : b.gain);
    const Rgb colour = rgb_of(panels::fx::BAND_COLOURS[(b.n - 1) % 8]);
    // The number covers the centre itself: the body is read in the centre's column, 5 points up.
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y - 5));
    EXPECT_EQ(at(p, cx, cy), colour) << "band " << b.n;
  }
}

TEST(HostGuiEq, DoubleClicksAddBandsOfTheirPlace) {
  PLENVOR_NEED_XVFB(server);
  const double freqs[] = {25, 60, 1000, 12000, 20000};
  const int types[] = {3, 1, 0, 2, 4};
  std::string script;
  std::vector<std::string> names{"b1_slope"};
  for (int i = 0; i < 5; ++i) {
    script += double_click(AXES.band_x(freqs[i]), AXES.gain_y(0.2));
    for (const char* f : {"_type", "_freq", "_on"}) names.push_back("b" + std::to_string(i + 1) + f);
  }
  const auto v = scripted(script + "wait 0.3\n", "", names);
  for (int i = 0; i < 5; ++i) {
    const std::string b = "b" + std::to_string(i + 1);
    const double x = std::floor(AXES.band_x(freqs[i]));
    EXPECT_EQ(v.at(b + "_on"), 1) << b;
    EXPECT_EQ(v.at(b + "_type"), types[i]) << b;
    EXPECT_DOUBLE_EQ(v.at(b + "_freq"), panels::fx::ladder_freq(AXES.freq_at(static_cast<float>(x)))) << b;
  }
  EXPECT_EQ(v.at("b1_slope"), 24);
}

TEST(HostGuiEq, DoubleClickResetsABellsGain) {
  PLENVOR_NEED_XVFB(server);
  const auto v = scripted(double_click(AXES.band_x(1000), AXES.gain_y(4)),
                          "--param b1_on=1 --param b1_type=0 --param b1_freq=1000 --param b1_gain=4", {"b1_gain"});
  EXPECT_EQ(v.at("b1_gain"), 0);
}

TEST(HostGuiEq, HandleDragsSetFrequencyGainQAndListenOnlyWhileHeld) {
  PLENVOR_NEED_XVFB(server);
  // Band 1 dragged plainly, band 2 with Shift, band 3 with Ctrl (Q), band 4 with Alt (listen).
  const double freqs[] = {100, 600, 3000, 9000};
  std::string params, script;
  for (int i = 0; i < 4; ++i) {
    const std::string pre = " --param b" + std::to_string(i + 1) + "_";
    params += pre + "on=1" + pre + "type=0" + pre + "freq=" + std::to_string(freqs[i]) + pre + "gain=0" + pre + "q=1";
  }
  const char* keys[] = {"", "Shift_L", "Control_L", "Alt_L"};
  const float dx[] = {40, 40, 0, 20}, dy[] = {-47, -48, -50, 0};
  std::vector<float> press_x;
  for (int i = 0; i < 4; ++i) {
    const float x = std::floor(AXES.band_x(freqs[i])), y = std::floor(AXES.y0);
    press_x.push_back(x);
    if (*keys[i]) script += std::string("key ") + keys[i] + " down\n";
    script += "move " + point(x, y) + "\nwait 0.1\npress left\n";
    for (int k = 1; k <= 4; ++k) script += "move " + point(x + dx[i] * k / 4, y + dy[i] * k / 4) + "\n";
    script += "wait 0.1\nrelease left\n";
    if (*keys[i]) script += std::string("key ") + keys[i] + " up\n";
    script += "wait 0.1\n";
  }
  const auto v = scripted(script, params,
                          {"b1_freq", "b1_gain", "b2_freq", "b2_gain", "b3_q", "b3_freq", "b4_freq", "solo_band"});
  const auto handle_x = [&](int i) { return AXES.band_x(freqs[i]); };
  // The pointer lands on whole points; the handle moves by the pointer's travel.
  const auto freq_after = [&](int i, float travel) {
    return panels::fx::ladder_freq(AXES.freq_at(handle_x(i) + travel));
  };
  const float y0 = AXES.gain_y(0), py = std::floor(AXES.y0);
  EXPECT_DOUBLE_EQ(v.at("b1_freq"), freq_after(0, 40));
  EXPECT_NEAR(v.at("b1_gain"), std::round(AXES.gain_at(y0 + (std::floor(py - 47) - py), 1) * 10) / 10, 1e-9);
  EXPECT_DOUBLE_EQ(v.at("b2_freq"), freq_after(1, 10));  // a quarter of the travel with Shift
  EXPECT_NEAR(v.at("b2_gain"), std::round(AXES.gain_at(y0 - 12, 1) * 10) / 10, 1e-9);
  EXPECT_DOUBLE_EQ(v.at("b3_q"), 1.82);  // 50 points up: e^0.6, to 0.01
  EXPECT_DOUBLE_EQ(v.at("b3_freq"), 3000);
  EXPECT_DOUBLE_EQ(v.at("b4_freq"), freq_after(3, 20));
  EXPECT_EQ(v.at("solo_band"), 0);  // listened while held, released at the end
}

TEST(HostGuiEq, WheelMenuDeleteAndTypedFrequency) {
  PLENVOR_NEED_XVFB(server);
  const std::string bands = "--param b1_on=1 --param b1_type=0 --param b1_freq=1000 --param b1_q=1"
                            " --param b2_on=1 --param b2_type=0 --param b2_freq=200"
                            " --param b3_on=1 --param b3_type=0 --param b3_freq=5000";
  const float y = std::floor(AXES.y0);
  std::string script;
  // Two wheel notches over band 1: Q times e^0.3 twice.
  script += "move " + point(AXES.band_x(1000), y) + "\nwait 0.1\nwheel 1\nwait 0.1\nwheel 1\nwait 0.1\n";
  // Band 2 selected, then Delete while the pointer is still on the graph.
  script += "move " + point(AXES.band_x(200), y) + "\nwait 0.1\npress left\nrelease left\nwait 0.1\nkey Delete\n";
  // Band 3 selected, its FREQ field typed into (the inspector's second control).
  script += "move " + point(AXES.band_x(5000), y) + "\nwait 0.1\npress left\nrelease left\nwait 0.2\n";
  script += "move 204 586\npress left\nrelease left\nwait 0.1\nkey Control_L down\nkey a\nkey Control_L up\n"
            "key BackSpace\ntext 2500\nkey Return\nwait 0.1\n";
  // The context menu on empty space at 3 kHz: "Low Cut", its fourth entry, 78 points below.
  const float mx = std::floor(AXES.band_x(3000)), my = std::floor(AXES.gain_y(-8));
  script += "move " + point(mx, my) + "\nwait 0.1\npress right\nrelease right\nwait 0.2\n";
  script += "move " + point(mx + 40, my + 78) + "\nwait 0.1\npress left\nrelease left\nwait 0.4\n";
  const auto v = scripted(script, bands, {"b1_q", "b2_on", "b2_type", "b2_slope", "b2_freq", "b3_on", "b3_freq", "b4_on"});
  EXPECT_DOUBLE_EQ(v.at("b1_q"), 1.82);
  EXPECT_EQ(v.at("b3_on"), 1);
  EXPECT_EQ(v.at("b3_freq"), 2500);
  // Delete freed band 2, so the menu's low cut took its place: the first band that is off.
  EXPECT_EQ(v.at("b2_on"), 1);
  EXPECT_EQ(v.at("b2_type"), 3);
  EXPECT_EQ(v.at("b2_slope"), 24);
  EXPECT_DOUBLE_EQ(v.at("b2_freq"), panels::fx::ladder_freq(AXES.freq_at(mx)));
  EXPECT_EQ(v.at("b4_on"), 0);
}

}  // namespace
}  // namespace plenvor::test
