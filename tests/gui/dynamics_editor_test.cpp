// The compressor, limiter, amp, multiband, de-esser, transient shaper, imager and chorus editors on
// real instances: the bundles offer an editor, and two compressor editors in one process each draw
// their own instance's curve and threshold line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fx/dynamics/panels.h"
#include "fx/fx_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "gui/panel_editor.h"
#include "gui/gui.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"

namespace plenvor::clap::gui {
namespace {

using test::FakeInstance;
using test::PanelEditor;

const ImRect PANEL(0, 0, 1040, 618);  // the default editor less its footer


TEST(DynamicsEditor, TheEightBundlesOfferAnEditor) {
  install_editor(&EDITOR_HOOKS);
  for (const char* kind : {"compressor", "limiter", "amp", "multiband", "deesser", "transient", "imager", "chorus"}) {
    FakeInstance f(kind);
    EXPECT_TRUE(panels::fx::has_panel(kind)) << kind;
    EXPECT_EQ(f.plugin()->get_extension(f.plugin(), CLAP_EXT_GUI), &GUI_EXTENSION) << kind;
  }
}

TEST(DynamicsEditor, TwoCompressorEditorsDrawTheirOwnCurveAndLine) {
  panels::harness::Session s(PANEL.GetSize());
  auto opened = panels::harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  panels::harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  PanelEditor a("compressor", PANEL, "first"), b("compressor", PANEL, "second");
  a.set("threshold_db", -30);
  b.set("threshold_db", -10);
  const panels::fx::dynamics::CompLayout l = panels::fx::dynamics::comp_layout(PANEL);
  const panels::theme::Rgba accent = panels::theme::rgb(0xE3, 0xA5, 0x45);
  const auto near_accent = [&](int x, int y) {
    const panels::theme::Rgba p = gl.pixel(x, y);
    return std::max({std::abs(p.r - accent.r), std::abs(p.g - accent.g), std::abs(p.b - accent.b)}) < 90;
  };
  // Columns along a history row where the dashed line's amber shows (it covers 4 of every 7
  // points; a 1-point line between two pixel rows lights both dimly, so any warm pixel counts).
  const auto warm = [&](int x, int y) {
    const panels::theme::Rgba p = gl.pixel(x, y);
    return p.r > 60 && p.r > p.b + 30 && p.g > p.b;
  };
  const auto row_share = [&](float y) {
    int n = 0, total = 0;
    for (int x = static_cast<int>(l.plot.Min.x + 60); x < static_cast<int>(l.plot.Max.x - 10); ++x, ++total) {
      const int row = static_cast<int>(std::floor(y));
      n += warm(x, row - 1) || warm(x, row) || warm(x, row + 1);
    }
    return static_cast<double>(n) / total;
  };
  for (int round = 0; round < 3; ++round) {
    for (PanelEditor* e : {&a, &b}) {
      const double thr = e == &a ? -30 : -10, other = e == &a ? -10 : -30;
      s.move(ImVec2(1039, 1));
      s.frame([&](panels::ui::Ui& ui) { (*e)(ui); });
      gl.render(s.frame([&](panels::ui::Ui& ui) { (*e)(ui); }), panels::theme::rgb(0, 0, 0));
      SCOPED_TRACE(e->snapshot.id);
      EXPECT_GT(row_share(panels::fx::dynamics::comp_threshold_y(l.plot, thr)), 0.3);
      EXPECT_LT(row_share(panels::fx::dynamics::comp_threshold_y(l.plot, other)), 0.1);
      // The curve at 0 dB in: -30 + 30 / 3 = -20 dB out for the first, -10 + 10 / 3 for the second.
      const ImVec2 at = panels::fx::dynamics::comp_point(l.graph, -1, panels::fx::dynamics::comp_transfer_db(-1, static_cast<float>(thr), 3, 6, 0));
      bool seen = false;
      for (int dy = -2; dy <= 2; ++dy) seen = seen || near_accent(static_cast<int>(at.x), static_cast<int>(at.y) + dy);
      EXPECT_TRUE(seen);
    }
  }
}

}  // namespace
}  // namespace plenvor::clap::gui
