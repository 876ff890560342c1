#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dsp/space/echo_repeats.h"
#include "dsp/tap.h"
#include "fx/fx_panel.h"
#include "fx/space/cache.h"
#include "fx/space/delay_panel.h"
#include "fx/space/echo_picture.h"
#include "fx/space/time_kit.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "kit/paint.h"
#include "panels/fake_host.h"

namespace plenvor::panels::fx::space {
namespace {

using test::FakeHost;
using theme::rgb;

const std::filesystem::path ARTIFACTS = PLENVOR_ARTIFACTS;

struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect;
  bool live = true;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("p", 48000);

  Panel(const std::string& kind, ImRect r) : host(kind), rect(r) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) { fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, project, 0); }
};

// A running processor's tap as each panel reads it: levels at -12 dB in, -6 dB out, the duck at 6 dB
// in the slot of the plug-in, the LFO a third of the way through its cycle.
std::shared_ptr<dsp::FxTap> live_tap(const std::string& kind) {
  auto tap = std::make_shared<dsp::FxTap>(2, 256);
  for (int i = 0; i < 64; ++i) tap->ring(0).write(0.25f), tap->ring(1).write(0.5f);
  if (kind == "delay") tap->set_meter(1, 6);
  if (kind == "reverb") tap->set_meter(0, 6), tap->set_meter(1, 0.3f);
  if (kind != "delay" && kind != "reverb") tap->set_meter(0, 2.33f);
  return tap;
}

struct Accent {
  const char* kind;
  theme::Rgba colour;
};
constexpr Accent ACCENTS[] = {
    {"delay", rgb(0x4F, 0xB3, 0xC8)},   {"reverb", rgb(0x9A, 0x7B, 0xD8)},  {"phaser", rgb(0x57, 0xB8, 0x94)},
    {"flanger", rgb(0xD9, 0x8A, 0xC0)}, {"tremolo", rgb(0xD4, 0x6A, 0x6A)},
};

// Pixels of exactly one colour inside a rectangle.
int count(const harness::GlTarget& gl, const ImRect& r, theme::Rgba c) {
  int n = 0;
  for (int y = static_cast<int>(r.Min.y); y < static_cast<int>(r.Max.y); ++y)
    for (int x = static_cast<int>(r.Min.x); x < static_cast<int>(r.Max.x); ++x) n += gl.pixel(x, y) == c;
  return n;
}

TEST(SpaceGallery, EachPanelAtBothWidthsLiveIdleAndDim) {
  for (const float width : {779.0f, 780.0f}) {
    const ImRect rect(0, 0, width, 560);
    harness::Session s(rect.GetSize());
    auto opened = harness::GlTarget::open(static_cast<int>(width), 560);
    if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    const TimeLayout l = layout_of(rect);
    for (const Accent& a : ACCENTS) {
      for (const char* state : {"idle", "live", "dim"}) {
        SCOPED_TRACE(std::string(a.kind) + " " + state + " " + std::to_string(static_cast<int>(width)));
        Panel panel(a.kind, rect);
        panel.snapshot.dim = std::string(state) == "dim";
        if (std::string(state) != "idle") panel.view.tap = live_tap(a.kind);
        const auto draw = [&](ui::Ui& ui) { panel(ui); };
        s.move(ImVec2(width - 2, 2));
        s.frame(draw);
        gl.render(s.frame(draw), rgb(255, 0, 255));
        std::filesystem::create_directories(ARTIFACTS);
        const std::string name =
            std::string("space_") + a.kind + "_" + std::to_string(static_cast<int>(width)) + "_" + state + ".png";
        EXPECT_TRUE(gl.save_png((ARTIFACTS / name).string()).ok());
        // The accent draws the picture's curve or bars and the lit segment's text; grey replaces
        // it everywhere while dimmed.
        // The delay's bars run from light to dark around its accent; its output level bar is in it.
        const bool pictured = std::string(a.kind) != "delay" || panel.view.tap;
        if (panel.snapshot.dim) {
          EXPECT_EQ(count(gl, rect, a.colour), 0);
          EXPECT_GT(count(gl, l.picture, rgb(0x6E, 0x75, 0x7F)), 20);
        } else {
          if (pictured) {
            EXPECT_GT(count(gl, l.picture, a.colour), 20);
          }
          EXPECT_GT(count(gl, rect, kit::accent_fill(a.colour)), 20);  // the lit segment
        }
        EXPECT_EQ(l.wide, width >= 780);
      }
    }
  }
}

TEST(SpaceGallery, EchoBarsStandAtTheRepeats) {
  const ImRect rect(0, 0, 1040, 618);
  harness::Session s(rect.GetSize());
  Panel panel("delay", rect);
  panel.project->tempo = 120;
  panel.host.values["sync"] = 0.5;
  panel.host.values["feedback"] = 0.35;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  clear_pictures();
  s.frame(draw);
  const Cached* c = find(key(editor_of(&s.cx()), "plugin", 0));
  ASSERT_TRUE(c);
  const EchoGeometry g = echo_geometry(layout_of(rect).picture);
  dsp::ParamMap params(panel.host.values.begin(), panel.host.values.end());
  const auto reps = dsp::space::repeats(params, 120, 2.0);  // one bar at 120 BPM
  ASSERT_EQ(c->items.size(), reps.size());
  for (size_t i = 0; i < reps.size(); ++i) {
    const Item& it = c->items[i];
    EXPECT_NEAR((it.x0 + it.x1) / 2, g.plot.Min.x + g.plot.GetWidth() * reps[i].time / 2.0, 1.0) << i;
    EXPECT_NEAR(g.mid - it.y0, echo_len(g.half, reps[i].level), 1.0) << i;
    EXPECT_FLOAT_EQ(it.value, reps[i].level);
  }
  EXPECT_NEAR(reps[1].time - reps[0].time, 0.25, 1e-9);
}

// The reverb's picture follows its algorithm from a new editor's first frames, across the font
// atlas rebuilt after them: opened at Hall it looks as it does after the Hall tab was clicked.
TEST(SpaceGallery, TheReverbOpensOnThePictureOfItsAlgorithm) {
  const ImRect rect(0, 0, 1040, 618);
  const ImRect pic = layout_of(rect).picture;
  const float segment = (pic.GetWidth() - 16) / 6;
  const ImVec2 hall(pic.Min.x + 8 + 1.5f * segment, pic.Min.y + 36), away(rect.Max.x - 2, rect.Max.y - 2);
  std::vector<theme::Rgba> shown[2];
  for (const bool clicked : {false, true}) {
    clear_pictures();
    harness::Session s(rect.GetSize());
    auto opened = harness::GlTarget::open(1040, 618);
    if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    Panel panel("reverb", rect);
    panel.host.values["algo"] = clicked ? 1 : 2;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.move(away);
    s.settle(draw);
    if (clicked) {
      s.click(hall);
      s.settle(draw);
      s.move(away);
      s.settle(draw);
    }
    EXPECT_EQ(panel.host.values["algo"], 2);
    gl.render(s.frame(draw), rgb(255, 0, 255));
    std::filesystem::create_directories(ARTIFACTS);
    EXPECT_TRUE(gl.save_png((ARTIFACTS / (clicked ? "space_reverb_hall_clicked.png" : "space_reverb_hall_opened.png")).string()).ok());
    for (int y = static_cast<int>(pic.Min.y); y < static_cast<int>(pic.Max.y); ++y)
      for (int x = static_cast<int>(pic.Min.x); x < static_cast<int>(pic.Max.x); ++x) shown[clicked].push_back(gl.pixel(x, y));
  }
  ASSERT_EQ(shown[0].size(), shown[1].size());
  size_t differ = 0;
  for (size_t i = 0; i < shown[0].size(); ++i) differ += !(shown[0][i] == shown[1][i]);
  EXPECT_EQ(differ, 0u);
}

// Frame times of the default editor with a live tap: frames whose picture is cached, and frames
// where automation moves a pictured value every frame, beside the gate's; the panel's frame alone
// and the frame rendered and read back. A measurement of some minutes on the software renderer,
// run when PLENVOR_FRAME_TIMES is set.
TEST(SpaceGallery, FrameTimes) {
  if (!std::getenv("PLENVOR_FRAME_TIMES")) GTEST_SKIP() << "set PLENVOR_FRAME_TIMES to measure";
  const ImRect rect(0, 0, 1040, 618);
  harness::Session s(rect.GetSize());
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  std::filesystem::create_directories(ARTIFACTS);
  std::ofstream out(ARTIFACTS / "space_frame_times.txt");
  out << "panel case frame_median_ms frame_p95_ms rendered_median_ms rendered_p95_ms (600 frames, 1040 x 618)\n";
  const struct {
    const char* kind;
    const char* moved;
  } cases[] = {{"gate", "threshold_db"}, {"delay", "feedback"}, {"reverb", "decay_s"},
               {"phaser", "depth"},      {"flanger", "depth"},  {"tremolo", "depth"}};
  for (const auto& c : cases) {
    for (const bool moving : {false, true}) {
      Panel panel(c.kind, rect);
      panel.view.tap = live_tap(c.kind);
      const dsp::ParamSpec* spec = panel.host.spec(c.moved);
      ASSERT_TRUE(spec);
      const auto draw = [&](ui::Ui& ui) { panel(ui); };
      std::vector<double> frame, rendered;
      for (int i = 0; i < 600; ++i) {
        if (moving) panel.host.values[c.moved] = spec->min + (spec->max - spec->min) * (i % 100) / 100.0;
        const auto t0 = std::chrono::steady_clock::now();
        ImDrawData* data = s.frame(draw);
        const auto t1 = std::chrono::steady_clock::now();
        gl.render(data, rgb(0, 0, 0));
        const auto t2 = std::chrono::steady_clock::now();
        frame.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        rendered.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
      }
      std::sort(frame.begin(), frame.end());
      std::sort(rendered.begin(), rendered.end());
      out << c.kind << " " << (moving ? "automated" : "cached") << " " << frame[300] << " " << frame[570] << " "
          << rendered[300] << " " << rendered[570] << "\n";
      EXPECT_GT(rendered[300], frame[300]);
    }
  }
}

}  // namespace
}  // namespace plenvor::panels::fx::space
