// The colour panels on real instances: scripted clicks and drags read back through the
// plug-in's parameter extension, and the drawn pictures against the oracles' reference data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "clap_abi/ext_params.h"
#include "fx/color/bassenh_panel.h"
#include "fx/color/retro_panel.h"
#include "fx/color/saturator_panel.h"
#include "fx/color/tubeeq_panel.h"
#include "fx/fx_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "harness/gui_session.h"
#include "support/golden.h"

namespace plenvor::clap::gui {
namespace {

using test::FakeInstance;
namespace fx = panels::fx;

const ImRect PANEL(0, 0, 1040, 618);

// One colour panel on a real instance; each frame gets a fresh host, as in the editor.
struct Editor {
  FakeInstance f;
  EditorServices ed;
  fx::FxView view;
  fx::FxUi state;
  model::Plugin snapshot;
  double now = 0;

  explicit Editor(std::string_view kind) : f(kind) { snapshot = PlugHost::fresh(f.inst()); }
  void operator()(panels::ui::Ui& ui) {
    PlugHost host(f.inst(), ed, now += 1.0 / 60);
    view.tap = host.tap();
    fx::fx_panel(host, ui.cx, PANEL, "plugin", snapshot, view, state, 0, true, nullptr, now);
  }
  // The value the parameter extension reports for a parameter name.
  double value(std::string_view name) {
    const auto* params = static_cast<const clap_plugin_params*>(f.plugin()->get_extension(f.plugin(), CLAP_EXT_PARAMS));
    const auto pos = f.inst().table.index_by_name(name);
    if (!pos) {
      ADD_FAILURE() << "no parameter " << name;
      return NAN;
    }
    double v = NAN;
    EXPECT_TRUE(params->get_value(f.plugin(), f.inst().table.defs[*pos].id, &v));
    return v;
  }
  // A fresh host for reading the editor's own view of the values.
  PlugHost host() { return PlugHost(f.inst(), ed, now); }
};

ImVec2 segment(float left, float right, float y, size_t i, size_t n) {
  return ImVec2(left + (right - left) * (static_cast<float>(i) + 0.5f) / static_cast<float>(n), y);
}

// Row k of a drop-down's pop-up list whose top is at `top` (under a button: the button's bottom).
ImVec2 menu_row(float x, float top, size_t k) { return ImVec2(x, top + 5 + 15 * static_cast<float>(k) + 6); }

TEST(ColourEditors, SaturatorPickersAndSwitchesReachTheInstance) {
  panels::harness::Session s(PANEL.GetSize());
  Editor e("saturator");
  const auto draw = [&](panels::ui::Ui& ui) { e(ui); };
  s.settle(draw);
  const fx::SatLayout l = fx::sat_layout(PANEL);
  const float y = l.top.Min.y + 13;

  s.click(segment(l.top.Min.x, l.x_e, y, 2, 5));  // "Tape"
  s.settle(draw);
  EXPECT_EQ(e.value("mode"), 6);

  s.click(ImVec2(l.x_e + 40, y));  // "Classic…", then "Warm"
  s.settle(draw);
  s.click(menu_row(l.x_e + 40, l.top.Min.y + 26, 2));
  s.settle(draw);
  EXPECT_EQ(e.value("mode"), 1);

  s.click(segment(l.x_e + 174, l.x_e + 230, y, 1, 2));  // "4x"
  s.settle(draw);
  EXPECT_EQ(e.value("oversample"), 1);

  const double auto_before = e.value("auto_gain");
  s.click(ImVec2(l.x_e + 128, y));
  s.settle(draw);
  EXPECT_EQ(e.value("auto_gain"), 1 - auto_before);

  const float big = 1.3f * l.knob, xp = l.knobs.Min.x + 24 + 0.65f * l.knob + big / 2 + 18;
  s.click(ImVec2(xp + 40, l.knobs.Min.y + 8 + l.knob / 2));
  s.settle(draw);
  EXPECT_EQ(e.value("punish"), 1);
  s.click(ImVec2(xp + 40, l.knobs.Min.y + 8 + l.knob / 2));
  s.settle(draw);
  EXPECT_EQ(e.value("punish"), 0);
}

TEST(ColourEditors, RetroNoiseTypeDropdownSetsItsParameter) {
  panels::harness::Session s(PANEL.GetSize());
  Editor e("retro");
  const auto draw = [&](panels::ui::Ui& ui) { e(ui); };
  s.settle(draw);
  const fx::RetroLayout l = fx::retro_layout(PANEL);
  const float y0 = l.knobs.Min.y + 8 + l.knob / 2 - 9;
  // The four rows do not fit below the button in this window: the list opens above it, its 15-point
  // rows ending at the button's top (less the padding of 5 points and one row spacing).
  const float list_top = y0 - (4 * 15.0f - 3) - 2 * 5;
  for (const size_t k : {3u, 0u, 2u, 1u}) {
    s.click(ImVec2(l.knobs.Min.x + 50, y0 + 11));
    s.settle(draw);
    s.click(menu_row(l.knobs.Min.x + 50, list_top, k));
    s.settle(draw);
    EXPECT_EQ(e.value("noise_type"), static_cast<double>(k));
  }
}

TEST(ColourEditors, TubeEqHandlesMoveTheirGains) {
  const struct {
    size_t handle;
    std::string_view name;
    double sign_factor;  // points per dB of the handle's gain, as a fraction of the scale's
    double change;
  } cases[] = {
      {0, "low_boost_db", 1.0, 1.0},
      {1, "low_atten_db", -0.6, 1.0},
      {2, "high_boost_db", 1.0, -1.5},
      {3, "high_atten_db", -1.0, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    panels::harness::Session s(PANEL.GetSize());
    Editor e("tubeeq");
    const auto draw = [&](panels::ui::Ui& ui) { e(ui); };
    s.settle(draw);
    PlugHost h = e.host();
    const fx::TubeEqValues v = fx::tubeeq_values(h, 48000);
    const fx::TubeEqLayout l = fx::tubeeq_layout(PANEL);
    const fx::TubeEqScale scale = fx::tubeeq_scale(v, l.graph);
    const ImVec2 at = fx::tubeeq_handles(v, l.graph)[c.handle].at;
    const double before = e.value(c.name);
    // Up raises a boost and lowers a cut.
    const float dy = -static_cast<float>(c.change * c.sign_factor * scale.per_db);
    s.drag(at, ImVec2(at.x, at.y + dy), 8, draw);
    s.settle(draw);
    EXPECT_NEAR(e.value(c.name), before + c.change, 0.051);
  }
}

TEST(ColourEditors, BassCrossoverDraggedPastTheEndStopsAtItsMaximum) {
  panels::harness::Session s(PANEL.GetSize());
  Editor e("bassenh");
  const auto draw = [&](panels::ui::Ui& ui) { e(ui); };
  s.settle(draw);
  const fx::BassEnhLayout l = fx::bassenh_layout(PANEL);
  const ImVec2 at(fx::bassenh_x(l.graph, e.value("freq")), l.graph.GetCenter().y);
  s.drag(at, ImVec2(l.top.Max.x + 200, at.y), 12, draw);
  s.settle(draw);
  EXPECT_EQ(e.value("freq"), 250);
}

// The curve a saturator instance shows for the settings at the front of a reference row: mode,
// drive, punish, auto gain, mix, output.
fx::SatCurve saturator_curve(const std::vector<double>& r) {
  FakeInstance f("saturator");
  EditorServices ed;
  PlugHost h(f.inst(), ed, 0);
  const std::pair<const char*, double> values[] = {{"mode", r[0]},      {"drive_db", r[1]}, {"punish", r[2]},
                                                   {"auto_gain", r[3]}, {"mix", r[4]},      {"output_db", r[5]}};
  for (const auto& [name, v] : values) static_cast<panels::host::PanelHost&>(h).send(name, v, std::nullopt);
  return fx::sat_curve(h, PlugHost::fresh(f.inst()));
}

// The saturator's transfer box at five inputs per mode, against the closed-form model.
TEST(ColourEditors, SaturatorTransferCurveFollowsTheModel) {
  const auto rows = plenvor::test::golden_rows("saturator_panel_transfer.csv");
  ASSERT_FALSE(rows.empty());
  const ImRect box = fx::sat_layout(PANEL).box;
  const float hy = box.GetHeight() / 2 - 14, oy = box.GetCenter().y + 6;
  for (const auto& r : rows) {
    const fx::SatCurve curve = saturator_curve(r);
    const auto points = fx::sat_transfer_points(curve, box);
    const size_t j = static_cast<size_t>(std::lround((r[6] + 1) * 100));
    EXPECT_NEAR(points[j].y, oy - r[7] * hy, 1.0) << "mode " << r[0] << " drive " << r[1] << " u " << r[6];
  }
}

// The THD text against numpy's transform of the shaped sine.
TEST(ColourEditors, SaturatorThdMatchesTheReferenceTransform) {
  const auto rows = plenvor::test::golden_rows("saturator_panel_thd.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const fx::SatCurve curve = saturator_curve(r);
    const std::string text = fx::sat_thd_text(fx::sat_harmonics(curve, static_cast<float>(r[6])));
    const double shown = std::stod(text.substr(4));
    // Within 0.1 % of the reference (relative), or the text's own rounding.
    EXPECT_NEAR(shown, r[7], std::max(0.001 * r[7], 0.05 + 1e-9)) << text << " mode " << r[0] << " mix " << r[4];
    if (r[4] == 0) {
      EXPECT_EQ(text, "THD 0.0 %");
    }
  }
}

// The tube EQ's drawn response at four gain settings against scipy's.
TEST(ColourEditors, TubeEqResponseFollowsTheReferenceSections) {
  const auto rows = plenvor::test::golden_rows("tubeeq_panel_response.csv");
  ASSERT_FALSE(rows.empty());
  const ImRect g = fx::tubeeq_layout(PANEL).graph;
  for (const auto& r : rows) {
    const fx::TubeEqValues v{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], 0.25, r[8]};
    const fx::TubeEqScale s = fx::tubeeq_scale(v, g);
    const auto pts = fx::tubeeq_curve(v, g, 0, 4);
    // The curve's point nearest the frequency, interpolated.
    const float x = fx::tubeeq_x(g, r[9]);
    size_t j = 1;
    while (j + 1 < pts.size() && pts[j].x < x) ++j;
    const float t = (x - pts[j - 1].x) / (pts[j].x - pts[j - 1].x);
    const float y = pts[j - 1].y + t * (pts[j].y - pts[j - 1].y);
    EXPECT_NEAR(y, s.y_of(r[10]), 1.0) << "rate " << r[8] << " boost " << r[1] << " f " << r[9];
  }
  // The range follows the largest gain: +-6, 12 or 18 dB.
  const auto range = [&](double boost) {
    return fx::tubeeq_scale({60, 0, 0, 10000, boost, 0.6, 20000, 0, 0, 48000}, g).range;
  };
  EXPECT_EQ(range(0), 6);
  EXPECT_EQ(range(4.5), 6);
  EXPECT_EQ(range(5), 12);
  EXPECT_EQ(range(10), 12);
  EXPECT_EQ(range(11), 18);
}

}  // namespace
}  // namespace plenvor::clap::gui
