#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "fx/fx_panel.h"
#include "fx/gate_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"
#include "theme/palette.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;
using theme::rgb;
using Log = std::vector<std::string>;

// The gate's editor is 1040 x 640 points by default; the panel gets it less the 22-point footer.
const ImRect EDITOR_PANEL(0, 0, 1040, 618);
// A narrow panel whose history area is 168 points high.
const ImRect SMALL_PANEL(0, 0, 600, 315);

// The gate's panel drawn through the dispatcher, as the editor does, with a recording host.
struct GatePanel {
  FakeHost host{"gate"};
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect = EDITOR_PANEL;
  bool live = true;
  bool drawn = false;

  GatePanel() {
    snapshot.id = "plugin";
    snapshot.kind = "gate";
  }
  void operator()(ui::Ui& ui) {
    drawn = fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, nullptr, 0);
  }
  ImVec2 threshold_point() const {
    const GateLayout g = gate_layout(rect);
    return ImVec2(g.under.GetCenter().x, gate_threshold_y(g.under, host.values.at("threshold_db")));
  }
};

// A tap shaped like the gate's: three history rings and the reduction meter.
std::shared_ptr<dsp::FxTap> gate_tap(float input, float output, float key, float reduction_db) {
  auto tap = std::make_shared<dsp::FxTap>(3, 1024);
  for (int i = 0; i < 300; ++i) {
    tap->ring(0).write(input);
    tap->ring(1).write(output);
    tap->ring(2).write(key);
  }
  tap->set_meter(0, reduction_db);
  return tap;
}

TEST(GatePanel, ThresholdLineSitsOnTheLevelScale) {
  const GateLayout g = gate_layout(EDITOR_PANEL);
  // The history area of the default editor: below the title rule of the plot, left of the column.
  EXPECT_EQ(g.plot, ImRect(12, 12, 986, 482));
  EXPECT_EQ(g.under, ImRect(12, 33, 986, 482));
  EXPECT_EQ(g.column, ImRect(994, 12, 1028, 482));
  EXPECT_EQ(g.strip, ImRect(12, 490, 1028, 512));
  EXPECT_NEAR(gate_threshold_y(g.under, -45), 482 - 449.0 * 39 / 84, 1e-3);  // (499, 273.54)
  EXPECT_EQ(gate_threshold_y(g.under, 0), 33);
  EXPECT_EQ(gate_threshold_y(g.under, -84), 482);
  EXPECT_EQ(gate_threshold_y(g.under, -120), 482);
  EXPECT_EQ(gate_layout(SMALL_PANEL).under.GetHeight(), 168);
}

TEST(GatePanel, ReductionColumnScaleFollowsTheRange) {
  EXPECT_EQ(gate_gr_scale(-3), 6);
  EXPECT_EQ(gate_gr_scale(-40), 40);
  EXPECT_EQ(gate_gr_scale(0), 6);
  EXPECT_EQ(gate_gr_scale(std::numeric_limits<double>::quiet_NaN()), 6);
}

TEST(GatePanel, DraggingTheThresholdLineSendsOneGesture) {
  const struct {
    double start;
    float dy;
    bool fine;
    double expected;
  } cases[] = {
      {-45, -10, false, -40},    // 10 points up on 168 points of 84 dB
      {-45, -10, true, -43.75},  // a quarter of that with Shift (quantised to 0.1 dB: -43.8)
      {-45, 10, false, -50},     // down lowers it
      {-10, -200, false, 0},     // never above 0
      {-78, 40, false, -80},     // nor below -80
  };
  for (const auto& c : cases) {
    harness::Session s(SMALL_PANEL.GetSize());
    GatePanel panel;
    panel.rect = SMALL_PANEL;
    panel.host.values["threshold_db"] = c.start;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    if (c.fine) s.modifiers({.shift = true});
    const ImVec2 from = panel.threshold_point();
    s.drag(from, ImVec2(from.x, from.y + c.dy), 10, draw);
    for (int i = 0; i < 5; ++i) s.frame(draw);
    const Log& log = panel.host.log;
    ASSERT_GE(log.size(), 3u) << c.start << " " << c.dy;
    EXPECT_EQ(log.front(), "begin threshold_db");
    EXPECT_EQ(log.back(), "end threshold_db");
    for (size_t i = 1; i + 1 < log.size(); ++i) {
      EXPECT_EQ(log[i].rfind("send threshold_db=", 0), 0u) << log[i];
      EXPECT_NE(log[i].find(" tag"), std::string::npos) << log[i];
    }
    EXPECT_NEAR(panel.host.values["threshold_db"], c.expected, c.fine ? 0.051 : 1e-9)
        << c.start << " " << c.dy;
  }
}

TEST(GatePanel, KnobsEditTheirParameters) {
  harness::Session s(EDITOR_PANEL.GetSize());
  GatePanel panel;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  // Five knobs of 44 points across the well (12..1028), centres 32 points below its top (520).
  const char* names[] = {"threshold_db", "range_db", "attack_ms", "hold_ms", "release_ms"};
  for (size_t i = 0; i < 5; ++i) {
    const FakeHost fresh("gate");
    panel.host.log.clear();
    const ImVec2 centre(520 - 2.5f * 106 + 106 * (static_cast<float>(i) + 0.5f), 520 + 32);
    s.drag(centre, ImVec2(centre.x, centre.y - 30), 6, draw);
    for (int k = 0; k < 5; ++k) s.frame(draw);
    ASSERT_GE(panel.host.log.size(), 3u) << names[i];
    EXPECT_EQ(panel.host.log.front(), std::string("begin ") + names[i]);
    EXPECT_EQ(panel.host.log.back(), std::string("end ") + names[i]);
    EXPECT_GT(panel.host.values[names[i]], fresh.values.at(names[i])) << names[i];
  }
}

theme::Rgba badge_fill(theme::Rgba accent) {
  // Lit: #0D0E10 moved 45 % toward the accent.
  const auto mix = [](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::lround(a + (static_cast<double>(b) - a) * 0.45));
  };
  return rgb(mix(0x0D, accent.r), mix(0x0E, accent.g), mix(0x10, accent.b));
}

TEST(GatePanel, RendersHistoriesBadgeAndWells) {
  harness::Session s(EDITOR_PANEL.GetSize());
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());

  const theme::Rgba well = rgb(0x0D, 0x0E, 0x10), off = rgb(0x2A, 0x2E, 0x33);
  const theme::Rgba green = rgb(0x58, 0xB9, 0x8A), grey = rgb(0x6E, 0x75, 0x7F);
  // Input at -20 dB, output at -40 dB, key at -6 dB; all above the default threshold.
  const GateLayout g = gate_layout(EDITOR_PANEL);
  const auto y_of = [&](double db) { return gate_threshold_y(g.under, db); };
  const int x = 700, key_y = static_cast<int>(std::lround(y_of(-6)));
  const ImVec2 badge(g.under.Max.x - 52, g.top.Min.y + 10);

  const struct {
    const char* name;
    float reduction;
    bool tap, keyed, live, dim;
    theme::Rgba badge;
  } cases[] = {
      {"open", 0.99f, true, false, true, false, badge_fill(green)},
      {"closed", 1.0f, true, true, true, false, off},
      {"idle", 0.0f, true, false, false, false, off},  // open but not live: unlit
      {"untapped", 0.0f, false, true, true, false, badge_fill(green)},
      {"dimmed", 0.0f, true, true, true, true, badge_fill(grey)},
  };
  for (const auto& c : cases) {
    GatePanel panel;
    panel.live = c.live;
    panel.snapshot.dim = c.dim;
    if (c.keyed) panel.snapshot.sidechain = model::SidechainSource{"host", 0};
    if (c.tap) panel.view.tap = gate_tap(0.1f, 0.01f, 0.5f, c.reduction);
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    s.move(ImVec2(1035, 615));  // nothing hovered
    s.frame(draw);
    gl.render(s.frame(draw), rgb(255, 0, 255));
    ASSERT_TRUE(panel.drawn);
    const std::filesystem::path dir = PLENVOR_ARTIFACTS;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(gl.save_png((dir / (std::string("gate_panel_") + c.name + ".png")).string()).ok());

    SCOPED_TRACE(c.name);
    // The panel's own background around its wells, the knob well and the history well.
    EXPECT_EQ(gl.pixel(5, 300), theme::palette::WINDOW);
    EXPECT_EQ(gl.pixel(16, 600), rgb(0x20, 0x23, 0x27));
    EXPECT_EQ(gl.pixel(x, static_cast<int>(y_of(-1))), well);
    EXPECT_EQ(gl.pixel(static_cast<int>(badge.x), static_cast<int>(badge.y)), c.badge);

    // Histories: clear well just above the input's trace, its fill below; the key's trace only
    // with a sidechain source.
    const int input_y = static_cast<int>(std::lround(y_of(-20)));
    EXPECT_EQ(gl.pixel(x, input_y - 4), well);
    if (c.tap) {
      EXPECT_NE(gl.pixel(x, input_y + 4), well);
    } else {
      EXPECT_EQ(gl.pixel(x, input_y + 4), well);
    }
    const theme::Rgba key = gl.pixel(x, key_y);
    if (c.tap && c.keyed) {
      EXPECT_GT(key.r, key.g);
      EXPECT_GT(key.b, key.g);
    } else {
      EXPECT_EQ(key, well);
    }
  }
}

TEST(GatePanel, FollowsARunningGate) {
  harness::Session s(EDITOR_PANEL.GetSize());
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());

  dsp::ProcessorBox gate = dsp::create("gate");
  ASSERT_TRUE(gate);
  gate->prepare(48000, 256);
  const dsp::TapReader reader(gate->tap());  // shown, as an open editor holds it
  std::vector<float> left(256), right(256);
  const auto run = [&](float level, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      std::fill(left.begin(), left.end(), level);
      std::fill(right.begin(), right.end(), level);
      gate->process(left, right, {});
    }
  };
  GatePanel panel;
  panel.view.tap = gate->tap();
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  const GateLayout g = gate_layout(EDITOR_PANEL);
  const int x = 950, y = static_cast<int>(std::lround(gate_threshold_y(g.under, -20)));
  const ImVec2 badge(g.under.Max.x - 52, g.top.Min.y + 10);
  s.move(ImVec2(1035, 615));
  s.frame(draw);

  run(0.1f, 200);  // about a second at -20 dB: open, input and output on the same level
  gl.render(s.frame(draw), rgb(255, 0, 255));
  EXPECT_EQ(gl.pixel(x, y - 4), rgb(0x0D, 0x0E, 0x10));
  EXPECT_NE(gl.pixel(x, y + 4), rgb(0x0D, 0x0E, 0x10));
  EXPECT_EQ(gl.pixel(static_cast<int>(badge.x), static_cast<int>(badge.y)),
            badge_fill(rgb(0x58, 0xB9, 0x8A)));

  run(0.001f, 400);  // -60 dB, under the threshold: closed by the range's 40 dB
  gl.render(s.frame(draw), rgb(255, 0, 255));
  EXPECT_EQ(gl.pixel(static_cast<int>(badge.x), static_cast<int>(badge.y)), rgb(0x2A, 0x2E, 0x33));
  EXPECT_TRUE(
      gl.save_png((std::filesystem::path(PLENVOR_ARTIFACTS) / "gate_panel_running.png").string()).ok());
}

TEST(GatePanel, HoveredThresholdLineTurnsWhiteWithAResizeCursor) {
  harness::Session s(EDITOR_PANEL.GetSize());
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  GatePanel panel;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  const ImVec2 line = panel.threshold_point();  // (499, 273.54) in the default editor
  const int x = 800, y = static_cast<int>(line.y);
  for (const bool hovered : {false, true}) {
    s.move(hovered ? line : ImVec2(line.x, line.y + 40));
    s.frame(draw);
    gl.render(s.frame(draw), rgb(255, 0, 255));
    // The brightest pixel across the anti-aliased line: white, else amber (#E3A545).
    theme::Rgba c;
    for (int row = y - 2; row <= y + 2; ++row) {
      const theme::Rgba p = gl.pixel(x, row);
      if (p.r + p.g + p.b > c.r + c.g + c.b) c = p;
    }
    if (hovered) {
      EXPECT_GE(std::min({c.r, c.g, c.b}), 240);
    } else {
      EXPECT_GE(c.r, 0xA0);  // a 1.5-point line covers no pixel fully
      EXPECT_GT(c.r, c.g);
      EXPECT_GT(c.g, c.b + 40);
    }
    EXPECT_EQ(s.cx().cursor() == ui::Cursor::ResizeVertical, hovered);
  }
}

}  // namespace
}  // namespace plenvor::panels::fx
