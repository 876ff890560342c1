// plenvor-host gui with the rack effects', the basic synth's and the drum kit's editors under a
// virtual X server: screenshots with the card's tick, the synth's curve and the drum pads lit by a
// looped pattern; scripted segment clicks read back through the params extension.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "dsp/registry.h"
#include "fx/drums/drums_panel.h"
#include "fx/dynamics/panels.h"
#include "fx/rack/rack.h"
#include "gui/host_shots.h"
#include "harness/png_file.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

using panels::theme::Rgba;
using panels::theme::rgb;
using shots::at;
using shots::distance;
using shots::gui;
using shots::printed;
using shots::screenshot;
using shots::temp;

const ImRect PANEL(0, 0, 1040, 618);  // the default editor less its footer, at scale 1
const ImRect INSTRUMENT(0, 0, 1280, 778);  // the instruments' larger editor less its footer

// A note list: `key` every `step` seconds for one second, each hit 50 ms long.
std::string pattern(std::initializer_list<std::pair<int, double>> drums) {
  std::string text;
  for (const auto& [key, step] : drums)
    for (double t = 0; t < 1 - 1e-9; t += step) text += std::to_string(t) + " 0.05 " + std::to_string(key) + " 120\n";
  return text;
}

TEST(RackHostGui, EditorsShowTheirTicksCurveAndPads) {
  PLENVOR_NEED_XVFB(server);
  for (const char* kind : {"ott", "pump", "gater", "shimmer", "autowah", "shifter", "distortion"}) {
    SCOPED_TRACE(kind);
    const png::Picture p = screenshot(kind, "--seconds 0.3", std::string(kind) + "_editor.png");
    ASSERT_EQ(p.width, 1040);
    ASSERT_EQ(p.height, 640);
    EXPECT_EQ(at(p, 21, 22), rgb(0xD4, 0x6A, 0x6A));
    // The title's letters right of the tick, light grey over the card's #202327.
    int title = 0;
    for (int y = 16; y < 30; ++y)
      for (int x = 27; x < 200; ++x) title += at(p, x, y).g > 0x50;
    EXPECT_GT(title, 20);
  }

  // The synth holding a chord: its filter curve in #4FB3C8.
  const std::string chord = temp("chord.txt");
  std::ofstream(chord) << "0 0.9 48 100\n0 0.9 55 100\n0 0.9 60 100\n";
  const png::Picture synth = screenshot("synth", "--seconds 0.5 --notes " + chord, "synth_editor.png");
  ASSERT_EQ(synth.width, 1280);
  const ImRect col = panels::fx::dynamics::synth_layout(INSTRUMENT).columns[2];
  int curve = 0;
  for (int y = static_cast<int>(col.Min.y); y < static_cast<int>(col.Max.y); ++y)
    for (int x = static_cast<int>(col.Min.x); x < static_cast<int>(col.Max.x); ++x)
      curve += distance(at(synth, x, y), rgb(0x4F, 0xB3, 0xC8)) <= 2;
  EXPECT_GT(curve, 200);

  // The drum kit with a kick every 0.1 s and a snare every 0.25 s: the kick's pad lit toward the
  // amber (the host gives no track colour), the perc pad, never played, at the base blend.
  const std::string drums = temp("drums.txt");
  std::ofstream(drums) << pattern({{36, 0.1}, {38, 0.25}});
  const png::Picture kit = screenshot("drums", "--seconds 0.8 --notes " + drums, "drums_editor.png");
  ASSERT_EQ(kit.width, 1280);
  const panels::fx::drums::DrumsLayout l = panels::fx::drums::drums_layout(INSTRUMENT);
  const auto centre = [&](size_t i) {
    return at(kit, static_cast<int>(l.pads[i].GetCenter().x), static_cast<int>(l.pads[i].GetCenter().y));
  };
  const Rgba amber = rgb(0xE3, 0xA5, 0x45), base = panels::theme::toward(rgb(0x2A, 0x2E, 0x33), amber, 0.1f);
  EXPECT_EQ(centre(11), base);
  EXPECT_EQ(centre(7), base);
  const Rgba kick = centre(0);
  EXPECT_GT(kick.r, base.r + 40) << "the kick's pad is lit";
  EXPECT_LT(distance(kick, panels::theme::toward(base, amber, 0.5f)), 120);
}

TEST(RackHostGui, NotesNeedAnInstrument) {
  PLENVOR_NEED_XVFB(server);
  const std::string notes = temp("one.txt");
  std::ofstream(notes) << "0 0.1 60 100\n";
  const Output o = gui("gater", "--seconds 0 --notes " + notes);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.out.find("takes no notes"), std::string::npos) << o.out;
  const std::string empty = temp("empty.txt");
  std::ofstream(empty) << "# nothing\n";
  const Output e = gui("synth", "--seconds 0 --notes " + empty);
  EXPECT_NE(e.status, 0);
  EXPECT_NE(e.out.find("holds no notes"), std::string::npos) << e.out;
}

TEST(RackHostGui, ScriptedSegmentClicksAreReadBack) {
  PLENVOR_NEED_XVFB(server);
  const panels::fx::rack::RackLayout g = panels::fx::rack::rack_layout(*dsp::builtin_info("gater"), PANEL);
  const panels::fx::rack::RackLayout p = panels::fx::rack::rack_layout(*dsp::builtin_info("pump"), PANEL);
  const auto segment = [](const panels::fx::rack::RackLayout& l, size_t row, size_t i, size_t k) {
    const float w = std::min(static_cast<float>(k) * 86, l.inner.GetWidth() - 80);
    const float x = l.inner.Min.x + 78 + w * (static_cast<float>(i) + 0.5f) / static_cast<float>(k);
    return "move " + std::to_string(x) + " " + std::to_string(l.choice_ys[row] + 11) +
           "\nwait 0.2\npress left\nrelease left\nwait 0.3\n";
  };
  const struct {
    const char* kind;
    std::string script;
    const char* name;
    double expected;
  } cases[] = {
      {"gater", segment(g, 0, 0, 15), "rate", 1},
      {"gater", segment(g, 0, 14, 15), "rate", 15},
      {"pump", segment(p, 2, 1, 2), "trigger", 1},
      {"gater", segment(g, 1, 6, 8), "pattern", 6},
  };
  for (const auto& c : cases) {
    const std::string script = temp(std::string(c.kind) + "_" + c.name + ".txt");
    std::ofstream(script) << c.script;
    const Output o = gui(c.kind, "--input " + script + " --print-param " + c.name);
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(printed(o, c.name), c.expected) << o.out;
  }
}

}  // namespace
}  // namespace plenvor::test
