// plenvor-host gui with the FET, opto, bus compressor and clipper editors under a virtual X
// server: screenshots with each panel's accent and the clipper's curve against numpy's, scripted
// clicks and drags read back at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "fx/classic/kit.h"
#include "fx/classic/panels.h"
#include "fx/dynamics/kit.h"
#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "kit/knob.h"
#include "kit/paint.h"
#include "support/golden.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

namespace classic = panels::fx::classic;
using panels::theme::Rgba;
using panels::theme::rgb;
using shots::at;
using shots::distance;
using shots::gui;
using shots::printed;
using shots::screenshot;
using shots::temp;

const ImRect PANEL(0, 0, 1040, 618);  // the default editor less its footer, at scale 1

TEST(ClassicHostGui, EditorsShowTheirAccentsAndTheBarTrack) {
  PLENVOR_NEED_XVFB(server);
  const panels::fx::dynamics::FrameRects f = panels::fx::dynamics::frame_rects(PANEL, 1);
  const classic::HeroRects h = classic::hero_rects(f);
  const float row = f.knobs.Min.y + 8 + f.knob / 2;
  const classic::BusLayout bus = classic::bus_layout(PANEL);
  const struct {
    const char* kind;
    Rgba accent;
    float lit_x;  // inside the lit segment, clear of its label; 0 for none
  } cases[] = {
      {"fet", rgb(0xE3, 0xA5, 0x45), f.knobs.Min.x + 14},  // ratio 4
      {"opto", rgb(0x57, 0xB8, 0x94), f.knobs.Min.x + 14},  // Compress
      {"buscomp", rgb(0x5B, 0x8D, 0xEF), bus.ratio.GetCenter().x - 8},  // ratio 4
      {"clipper", rgb(0x9A, 0x7B, 0xD8), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const png::Picture p = screenshot(c.kind, "--seconds 0.3", std::string(c.kind) + "_editor.png");
    ASSERT_EQ(p.width, 1040);
    ASSERT_EQ(p.height, 640);
    // The gain-reduction bar's track at its right end, where no reduction reaches.
    const float hs = h.middle.GetHeight() > 200 ? 54.0f : 46.0f;
    EXPECT_EQ(at(p, static_cast<int>(h.middle.Max.x - 12), static_cast<int>(h.middle.Min.y + hs - 14)),
              rgb(0x12, 0x13, 0x15));
    if (c.lit_x > 0) {
      EXPECT_EQ(at(p, static_cast<int>(c.lit_x), static_cast<int>(row - 5)),
                panels::theme::toward(rgb(42, 46, 51), c.accent, 0.3f));
    } else {
      // The ceiling knob's value arc (the default -1 dB is near the top of its range) crosses the
      // top of its track in the accent.
      const panels::kit::KnobGeometry k = panels::kit::knob_geometry(h.dial);
      const int x = static_cast<int>(h.right.GetCenter().x);
      const int y = static_cast<int>(h.right.GetCenter().y - 14 - k.track_r);
      int best = 255;
      for (int dy = -2; dy <= 2; ++dy) best = std::min(best, distance(at(p, x, y + dy), c.accent));
      EXPECT_LE(best, 3);
    }
  }
}

TEST(ClassicHostGui, ClipperCurveMatchesTheNumpyModel) {
  PLENVOR_NEED_XVFB(server);
  // The host's test tone, driven 12 dB down, keeps the live dot (where the input peak sits on
  // the curve) below 0.07, clear of the columns read here.
  const png::Picture p = screenshot(
      "clipper", "--seconds 0.3 --param ceiling_db=-6 --param shape=0 --param input_db=-12", "clipper_editor_hard.png");
  ASSERT_EQ(p.width, 1040);
  const ImRect plot = classic::clip_layout(PANEL).plot;
  const Rgba accent = rgb(0x9A, 0x7B, 0xD8);
  // The centre of the topmost run of accent-like pixels in a column of the plot.
  const auto curve_y = [&](int x) {
    double sum = 0, weight = 0;
    bool seen = false;
    for (int y = static_cast<int>(plot.Min.y); y < static_cast<int>(plot.Max.y); ++y) {
      const bool near = distance(at(p, x, y), accent) < 60;
      if (near) {
        sum += y + 0.5, weight += 1, seen = true;
      } else if (seen) {
        break;
      }
    }
    return weight > 0 ? sum / weight : -1.0;
  };
  size_t checked = 0;
  for (const auto& row : golden_rows("clipper_curve.csv")) {
    if (row.size() != 4 || row[0] != -6 || row[1] != 0 || checked == 5) continue;
    const double x = row[2], y = row[3];
    const int px = static_cast<int>(plot.Min.x + x / 2 * plot.GetWidth());
    const double expected = plot.Max.y - y / 2 * plot.GetHeight();
    EXPECT_NEAR(curve_y(px), expected, 1.0) << "input " << x;
    ++checked;
  }
  EXPECT_EQ(checked, 5u) << "the golden file's first five rows are the five inputs";
  // Flat from the ceiling on: -6 dB is 0.501 of the plot's 2, a quarter of its height up.
  const int flat_x = static_cast<int>(plot.Min.x + 0.75f * plot.GetWidth());
  EXPECT_NEAR(curve_y(flat_x), plot.Max.y - plot.GetHeight() / 4, 1.0);
}

TEST(ClassicHostGui, ScriptedClicksAndDragsAreReadBack) {
  PLENVOR_NEED_XVFB(server);
  const panels::fx::dynamics::FrameRects f = panels::fx::dynamics::frame_rects(PANEL, 1);
  const float row = f.knobs.Min.y + 10 + f.knob / 2;
  const classic::ClipLayout clip = classic::clip_layout(PANEL);
  const float ceiling_y = clip.plot.Max.y - static_cast<float>(std::pow(10.0, -1.0 / 20)) / 2 * clip.plot.GetHeight();
  const float mid = clip.plot.GetCenter().x;
  const struct {
    const char* kind;
    std::string script;
    const char* name;
    double expected;
  } cases[] = {
      // The opto's "Limit", the second half of its mode choice.
      {"opto", "move " + std::to_string(f.knobs.Min.x + 10 + 190 * 0.75f) + " " + std::to_string(row) +
                   "\nwait 0.2\npress left\nrelease left\nwait 0.3\n",
       "limit", 1},
      // The clipper's ceiling line from the default -1 dB down past the plot's bottom.
      {"clipper", "move " + std::to_string(mid) + " " + std::to_string(ceiling_y) +
                      "\nwait 0.3\npress left\nmove " + std::to_string(mid) + " " + std::to_string(ceiling_y + 60) +
                      "\nmove " + std::to_string(mid) + " " + std::to_string(clip.plot.Max.y + 30) +
                      "\nwait 0.1\nrelease left\nwait 0.3\n",
       "ceiling_db", -24},
  };
  for (const auto& c : cases) {
    const std::string script = temp(std::string(c.kind) + ".txt");
    std::ofstream(script) << c.script;
    const Output o = gui(c.kind, "--input " + script + " --print-param " + c.name);
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(printed(o, c.name), c.expected) << o.out;
  }
}

}  // namespace
}  // namespace plenvor::test
