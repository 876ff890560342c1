// plenvor-host gui with the colour panels' bundles under a virtual X server: each editor opens,
// its screenshot (kept in the artifacts folder) shows the colours its pictures are drawn in, and
// a scripted click reaches the parameter read back at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fx/color/bassenh_panel.h"
#include "fx/color/retro_panel.h"
#include "fx/color/saturator_panel.h"
#include "fx/color/tubeeq_panel.h"
#include "harness/png_file.h"
#include "kit/paint.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "support/scratch_file.h"

namespace plenvor::test {
namespace {

namespace fx = panels::fx;
using Rgb = std::array<int, 3>;

const ImRect PANEL(0, 0, 1040, 618);  // the editor less its footer, at scale 1

// The `2>&1` folds the host's error stream into its output, so the `<< o.out` on a failed check
// prints the host's own messages too.
Output gui(const std::string& kind, const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path(kind) + " " + options + " 2>&1");
}

// The checks here are EXPECT because gtest's ASSERT cannot be used in a function that returns a
// value. A failed read therefore yields an empty picture, and the callers assert the width before
// they index any pixel.
png::Picture screenshot(const std::string& kind) {
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  const std::string file = std::string(PLENVOR_ARTIFACTS) + "/" + kind + "_editor_xvfb.png";
  const Output o = gui(kind, "--seconds 0.4 --screenshot " + file);
  EXPECT_EQ(o.status, 0) << o.out;
  auto picture = png::read_rgba(file);
  EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
  return picture ? *picture : png::Picture{};
}

// Whether a pixel within `tolerance` of the colour lies in the rectangle.
bool shows(const png::Picture& p, const ImRect& r, Rgb c, int tolerance) {
  // The bounds are cut to whole pixels, with the right and bottom edges excluded. Nothing clips
  // them to the picture, so the rectangle must lie inside it.
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) {
      // Pixels are stored row by row at four bytes each: in a picture 1040 wide, x 2 on row 1
      // starts at byte (1040 + 2) * 4 = 4168.
      const uint8_t* px = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
      if (std::abs(px[0] - c[0]) <= tolerance && std::abs(px[1] - c[1]) <= tolerance &&
          std::abs(px[2] - c[2]) <= tolerance)
        return true;
    }
  return false;
}

constexpr Rgb RED{0xD4, 0x6A, 0x6A}, AMBER{0xE3, 0xA5, 0x45}, TEAL{0x4F, 0xB3, 0xC8}, PURPLE{0x9A, 0x7B, 0xD8};

TEST(ColourHostGui, EditorsOpenInTheirColours) {
  PLENVOR_NEED_XVFB(server);
  {
    const png::Picture p = screenshot("saturator");
    ASSERT_EQ(p.width, 1040);
    const fx::SatLayout l = fx::sat_layout(PANEL);
    EXPECT_TRUE(shows(p, l.box, RED, 3)) << "the transfer curve";
    // The lit mode segment is filled with the toolkit's fill of the red.
    const panels::theme::Rgba lit = panels::kit::accent_fill(panels::theme::rgb(0xD4, 0x6A, 0x6A));
    // The strip covers just the mode row, from its left edge to `l.x_e` and 26 points high, so the
    // fill cannot be matched elsewhere in the panel.
    EXPECT_TRUE(shows(p, ImRect(l.top.Min.x, l.top.Min.y, l.x_e, l.top.Min.y + 26), Rgb{lit.r, lit.g, lit.b}, 2))
        << "the lit mode";
  }
  {
    const png::Picture p = screenshot("tubeeq");
    ASSERT_EQ(p.width, 1040);
    const ImRect g = fx::tubeeq_layout(PANEL).graph;
    EXPECT_TRUE(shows(p, g, AMBER, 3));
    EXPECT_TRUE(shows(p, g, TEAL, 3));
  }
  {
    const png::Picture p = screenshot("bassenh");
    ASSERT_EQ(p.width, 1040);
    const fx::BassEnhLayout l = fx::bassenh_layout(PANEL);
    EXPECT_TRUE(shows(p, l.knobs, PURPLE, 3));
    EXPECT_TRUE(shows(p, l.knobs, AMBER, 3));
    EXPECT_TRUE(shows(p, l.picture, PURPLE, 12)) << "the fundamental's bar and label";
  }
  {
    const png::Picture p = screenshot("retro");
    ASSERT_EQ(p.width, 1040);
    const fx::RetroLayout l = fx::retro_layout(PANEL);
    // One pixel is read, 4 above the fourth picture and 3 in from its column's left edge. The row
    // is cut to a whole number before it is multiplied by the width, since a leftover fraction
    // would shift the pixel sideways.
    const uint8_t* px = p.rgba.data() + (static_cast<size_t>(l.pictures[3].Min.y - 4) * p.width +
                                         static_cast<size_t>(l.columns[3].Min.x + 3)) * 4;
    EXPECT_EQ((Rgb{px[0], px[1], px[2]}), (Rgb{0x0D, 0x0E, 0x10})) << "the column fill";
  }
}

TEST(ColourHostGui, ScriptedClickPicksTheSaturatorsTapeMode) {
  PLENVOR_NEED_XVFB(server);
  const fx::SatLayout l = fx::sat_layout(PANEL);
  // The middle of the third of five equal segments: a row from 0 to 500 would give 250. The value
  // read back is 6, not the segment's index 2.
  const float x = l.top.Min.x + (l.x_e - l.top.Min.x) * 2.5f / 5, y = l.top.Min.y + 13;
  const std::string script = plenvor::test::scratch_folder() + "plenvor-tape.txt";
  std::ofstream(script) << "move " << x << " " << y << "\nwait 0.3\npress left\nrelease left\nwait 0.3\n";
  const Output o = gui("saturator", "--input " + script + " --print-param mode");
  ASSERT_EQ(o.status, 0) << o.out;
  // The newline in the sought text stops a longer number such as 60 from passing as 6.
  EXPECT_NE(o.out.find("mode=6\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace plenvor::test
