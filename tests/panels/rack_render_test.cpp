// The seven rack effects', the basic synth's and the drum kit's panels rendered headless: each at
// 779 and 780 points without a tap, with a live synthetic tap and dimmed, into the artifacts
// folder; the card's tick, the synth's curve against scipy and the drum pads' lights read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fx/drums/drums_panel.h"
#include "fx/dynamics/panels.h"
#include "fx/fx_panel.h"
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

constexpr theme::Rgba TICK = rgb(0xD4, 0x6A, 0x6A);
constexpr theme::Rgba CURVE = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba PAD = rgb(0x2A, 0x2E, 0x33);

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
  void operator()(ui::Ui& ui) { drawn = fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 1.3, true, nullptr, 0); }
};

// A tap of two audio rings holding a tone, with the meters given.
std::shared_ptr<dsp::FxTap> live_tap(const std::vector<float>& meters) {
  auto tap = std::make_shared<dsp::FxTap>(2, 8192);
  for (int i = 0; i < 8192; ++i) {
    const float s = 0.4f * std::sin(0.05f * static_cast<float>(i)) + 0.1f * std::sin(0.31f * static_cast<float>(i));
    tap->ring(0).write(s);
    tap->ring(1).write(0.5f * s);
  }
  for (size_t m = 0; m < meters.size(); ++m) tap->set_meter(m, meters[m]);
  return tap;
}

const std::map<std::string, std::vector<float>> METERS = {
    {"distortion", {0.6f}},
    {"ott", {-20, -30, -12, -4, 3, -1.5f}},
    {"pump", {0.4f, 0}},
    {"gater", {0.8f}},
    {"shimmer", {0.05f, 0}},
    {"autowah", {1200, 0.5f}},
    {"shifter", {}},
    {"synth", {3, 0.7f}},
    {"drums", {1, 0, 0, 0, 0.3f}},
};

// The centre of the run of curve-coloured pixels nearest the expected row in a column.
double curve_row(harness::GlTarget& gl, int x, double expected) {
  double sum = 0, weight = 0;
  for (int y = static_cast<int>(expected) - 4; y <= static_cast<int>(expected) + 4; ++y) {
    const theme::Rgba p = gl.pixel(x, y);
    const int d = std::max({std::abs(p.r - CURVE.r), std::abs(p.g - CURVE.g), std::abs(p.b - CURVE.b)});
    if (d < 40) sum += y + 0.5, weight += 1;
  }
  return weight > 0 ? sum / weight : -100;
}

// The synth's drawn low-pass at the default cutoff and Q against scipy's response, between golden
// frequencies interpolated in log frequency.
void check_synth_curve(harness::GlTarget& gl, const ImRect& rect) {
  const dynamics::SynthFilterScale sc = dynamics::synth_filter_scale(rect);
  std::vector<std::pair<double, double>> pts;
  for (const auto& row : plenvor::test::golden_rows("synth_panel_lowpass.csv"))
    if (row[0] == 6000 && row[1] == 0.8) pts.push_back({std::log(row[2]), row[3]});
  ASSERT_EQ(pts.size(), 241u);
  const float hx = sc.handle(6000, 0.8).x;
  int checked = 0;
  for (int x = static_cast<int>(sc.column.Min.x) + 4; x < static_cast<int>(sc.column.Max.x) - 4; x += 23) {
    if (std::fabs(x + 0.5f - hx) < 12) continue;  // the handle covers the curve there
    const double lf = std::log(sc.freq_at(static_cast<float>(x) + 0.5f));
    const auto it = std::lower_bound(pts.begin(), pts.end(), std::make_pair(lf, -1e9));
    if (it == pts.begin() || it == pts.end()) continue;
    const auto& [x0, y0] = *(it - 1);
    const double db = y0 + (it->second - y0) * (lf - x0) / (it->first - x0);
    const double expected = sc.y_of(db);
    EXPECT_NEAR(curve_row(gl, x, expected), expected, 1.0) << "column " << x << " at " << std::exp(lf) << " Hz";
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

TEST(RackRender, GalleriesShowTicksCurvesAndPads) {
  harness::Session s(ImVec2(1040, 618));
  std::string why;
  const auto target = gl_target(s, why);
  if (!target) GTEST_SKIP() << "no headless OpenGL here: " << why;
  harness::GlTarget& gl = *target;
  const std::filesystem::path dir = PLENVOR_ARTIFACTS;
  std::filesystem::create_directories(dir);
  enum class Mode { NoTap, Live, Dim };
  const char* names[] = {"none", "live", "dim"};
  for (const auto& [kind, meters] : METERS) {
    for (const float width : {779.0f, 780.0f}) {
      for (const Mode mode : {Mode::NoTap, Mode::Live, Mode::Dim}) {
        Panel panel(kind, width);
        panel.snapshot.dim = mode == Mode::Dim;
        if (kind == "drums") panel.host.hook_answer = json::Value("#000000");
        if (mode != Mode::NoTap) panel.view.tap = live_tap(meters);
        const auto draw = [&](ui::Ui& ui) { panel(ui); };
        s.move(ImVec2(1039, 1));
        s.frame(draw);
        gl.render(s.frame(draw), rgb(0, 0, 0));
        ASSERT_TRUE(panel.drawn) << kind;
        const std::string file =
            kind + "_panel_" + std::to_string(static_cast<int>(width)) + "_" + names[static_cast<int>(mode)] + ".png";
        EXPECT_TRUE(gl.save_png((dir / file).string()).ok());
        SCOPED_TRACE(file);
        if (kind == "synth") {
          EXPECT_GT(count_near(gl, dynamics::synth_layout(panel.rect).columns[2], CURVE, 2), 200);
          if (mode == Mode::NoTap) check_synth_curve(gl, panel.rect);
        } else if (kind == "drums") {
          // Pad 0 fully lit in the lightened black (#858585), pad 5 silent at the base blend;
          // dimmed, the accent is grey.
          const drums::DrumsLayout l = drums::drums_layout(panel.rect);
          const theme::Rgba accent = mode == Mode::Dim ? rgb(0x6E, 0x75, 0x7F) : rgb(0x85, 0x85, 0x85);
          const auto centre = [&](size_t i) {
            return gl.pixel(static_cast<int>(l.pads[i].GetCenter().x), static_cast<int>(l.pads[i].GetCenter().y));
          };
          EXPECT_EQ(centre(0), theme::toward(PAD, accent, mode == Mode::NoTap ? 0.1f : 0.85f));
          EXPECT_EQ(centre(5), theme::toward(PAD, accent, 0.1f));
        } else {
          // The card's tick stays red, dimmed or not.
          EXPECT_EQ(gl.pixel(21, 22), TICK);
        }
      }
    }
  }
}

}  // namespace
}  // namespace plenvor::panels::fx
