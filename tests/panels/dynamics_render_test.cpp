// The eight dynamics and tone panels rendered headless: each at 779 and 780 points without a tap,
// with a live synthetic tap and dimmed, into the artifacts folder; the limiter's readouts of a real
// limiter against libebur128.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dsp/factory.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "fx/fx_panel.h"
#include "fx/limiter_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/gl_pixels.h"
#include "support/golden.h"

namespace plenvor::panels::fx {
namespace {

using test::count_near;
using test::gl_target;

using theme::rgb;

struct Panel {
  test::FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect;
  bool drawn = false;

  Panel(const std::string& kind, float width) : host(kind), rect(0, 0, width, 618) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) {
    drawn = fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, true, nullptr, 0);
  }
};

// A tap of eight rings, the first six at steady levels (reductions and gains in dB for the rings
// that hold them), the last two a tone, with the meters given.
std::shared_ptr<dsp::FxTap> live_tap(const std::vector<float>& meters) {
  auto tap = std::make_shared<dsp::FxTap>(8, 8192);
  tap->set_rates(48000, 100);
  const float levels[] = {0.3f, 0.1f, 6, 0.2f, 0.3f, 0.1f, 0, 0};
  for (int i = 0; i < 8192; ++i) {
    const float s = 0.4f * std::sin(0.07f * static_cast<float>(i)) + 0.1f * std::sin(0.9f * static_cast<float>(i));
    for (size_t r = 0; r < 8; ++r) tap->ring(r).write(r < 6 ? levels[r] : s);
  }
  for (size_t m = 0; m < meters.size(); ++m) tap->set_meter(m, meters[m]);
  return tap;
}

TEST(DynamicsGallery, EachPanelAtBothWidthsWithoutATapLiveAndDim) {
  harness::Session s(ImVec2(1040, 618));
  std::string why;
  const auto target = gl_target(s, why);
  if (!target) GTEST_SKIP() << "no headless OpenGL here: " << why;
  harness::GlTarget& gl = *target;
  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);
  const struct {
    const char* kind;
    theme::Rgba accent;
    std::vector<float> meters;
  } panels[] = {
      {"compressor", rgb(0xE3, 0xA5, 0x45), {6}},
      {"limiter", rgb(0xE3, 0xA5, 0x45), {4, -0.6f, -14, -15, -0.4f}},
      {"amp", rgb(0xE3, 0xA5, 0x45), {0.3f, 1.5f, 0.5f}},
      {"multiband", rgb(0xE3, 0xA5, 0x45), {3, 8, 1, -30, -12, -40}},
      {"deesser", rgb(0xD9, 0x8A, 0xC0), {5, -20}},
      {"transient", rgb(0x57, 0xB8, 0x94), {4}},
      {"imager", rgb(0x4F, 0xB3, 0xC8), {0.6f, -8}},
      {"chorus", rgb(0x5B, 0x8D, 0xEF), {0.3f}},
  };
  const theme::Rgba well = rgb(0x0D, 0x0E, 0x10);
  for (const auto& pc : panels) {
    for (const float width : {779.0f, 780.0f}) {
      for (const char* look : {"none", "live", "dim"}) {
        Panel panel(pc.kind, width);
        panel.snapshot.dim = std::string(look) == "dim";
        if (std::string(look) != "none") panel.view.tap = live_tap(pc.meters);
        const auto draw = [&](ui::Ui& ui) { panel(ui); };
        s.move(ImVec2(1039, 1));
        s.frame(draw);
        gl.render(s.frame(draw), rgb(0, 0, 0));
        ASSERT_TRUE(panel.drawn) << pc.kind;
        const std::string file =
            std::string(pc.kind) + "_panel_" + std::to_string(static_cast<int>(width)) + "_" + look + ".png";
        EXPECT_TRUE(gl.save_png((dir / file).string()).ok());
        SCOPED_TRACE(file);
        // The multiband's narrow layout has two knob rows.
        const bool two_rows = std::string(pc.kind) == "multiband" && width < 780;
        const ImRect top = dynamics::frame_rects(panel.rect, two_rows ? 2 : 1).top;
        // The wells show through, but for the multiband's, which its band tints cover whole.
        if (std::string(pc.kind) != "multiband") {
          EXPECT_GT(count_near(gl, top, well, 0), 2000);
        }
        // The accent is drawn in the picture area (lines of 1.5 points land between pixel rows,
        // hence the tolerance), and nowhere there while dimmed.
        if (panel.snapshot.dim) {
          EXPECT_EQ(count_near(gl, top, pc.accent, 30), 0);
        } else {
          EXPECT_GT(count_near(gl, top, pc.accent, 60), 5);
        }
      }
    }
  }
}

TEST(DynamicsGallery, LimiterTruePeakOverTheCeilingIsRed) {
  harness::Session s(ImVec2(1040, 618));
  std::string why;
  const auto target = gl_target(s, why);
  if (!target) GTEST_SKIP() << "no headless OpenGL here: " << why;
  harness::GlTarget& gl = *target;
  const LimiterLayout l = limiter_layout(ImRect(0, 0, 1040, 618));
  const float h = std::min((l.top.GetHeight() - 18) / 4, 64.0f);
  const ImRect first(l.readouts.Min.x, l.top.Min.y, l.readouts.Max.x, l.top.Min.y + h);
  const theme::Rgba red = rgb(0xE0, 0x55, 0x45);
  for (const float peak : {-0.6f, -0.8f}) {
    Panel panel("limiter", 1040);
    panel.view.tap = live_tap({0, peak, -14, -14, -3});
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    gl.render(s.frame(draw), rgb(0, 0, 0));
    EXPECT_EQ(count_near(gl, first, red, 2) > 10, peak == -0.6f) << peak;
  }
}

TEST(LimiterReadouts, RealLimiterAgreesWithLibebur128) {
  // A 1 kHz sine at -20 dBFS for 3 s through the limiter at its defaults: nothing to limit, so
  // the output is the input 5 ms late, the signal the golden file measured.
  dsp::ProcessorBox limiter = dsp::create("limiter");
  ASSERT_TRUE(limiter);
  constexpr uint32_t BLOCK = 256;
  constexpr int RATE = 48000, FRAMES = 3 * RATE, DELAY = 240;
  limiter->prepare(RATE, BLOCK);
  limiter->set_params({});
  std::vector<float> left(BLOCK), right(BLOCK);
  float worst = 0;
  for (int at = 0; at < FRAMES; at += BLOCK) {
    const int n = std::min<int>(BLOCK, FRAMES - at);
    for (int i = 0; i < n; ++i)
      left[i] = right[i] = static_cast<float>(0.1 * std::sin(2 * M_PI * 1000 * (at + i) / RATE));
    limiter->process(std::span(left).first(n), std::span(right).first(n), {});
    for (int i = 0; i < n; ++i) {
      const int src = at + i - DELAY;
      const double expected = src < 0 ? 0 : 0.1 * std::sin(2 * M_PI * 1000 * src / RATE);
      worst = std::max(worst, static_cast<float>(std::fabs(left[i] - expected)));
    }
  }
  EXPECT_LT(worst, 1e-4f);
  const auto rows = plenvor::test::golden_rows("limiter_sine_ebur128.csv");
  ASSERT_EQ(rows.size(), 1u);
  const std::shared_ptr<dsp::FxTap> tap = limiter->tap();
  ASSERT_TRUE(tap);
  EXPECT_NEAR(tap->meter(2), rows[0][2], 0.1);  // momentary
  EXPECT_NEAR(tap->meter(3), rows[0][3], 0.1);  // short-term
  // The readouts show those values with one decimal.
  EXPECT_NEAR(std::stod(limiter_readout(tap->meter(2), "LUFS", true)), rows[0][2], 0.1);
  EXPECT_NEAR(std::stod(limiter_readout(tap->meter(3), "LUFS", true)), rows[0][3], 0.1);
}

}  // namespace
}  // namespace plenvor::panels::fx
