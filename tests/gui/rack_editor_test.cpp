// The seven rack effects', the basic synth's and the drum kit's editors on real instances: the nine
// bundles offer an editor, and two gater editors in one process each draw their own pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dsp/registry.h"
#include "fx/fx_panel.h"
#include "fx/rack/rack.h"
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

const ImRect PANEL(0, 0, 1040, 618);


TEST(RackEditor, TheNineBundlesOfferAnEditor) {
  install_editor(&EDITOR_HOOKS);
  for (const char* kind : {"ott", "pump", "gater", "shimmer", "autowah", "shifter", "distortion", "synth", "drums"}) {
    FakeInstance f(kind);
    EXPECT_TRUE(panels::fx::has_panel(kind)) << kind;
    EXPECT_EQ(f.plugin()->get_extension(f.plugin(), CLAP_EXT_GUI), &GUI_EXTENSION) << kind;
  }
}

TEST(RackEditor, TwoGaterEditorsDrawTheirOwnPattern) {
  panels::harness::Session s(PANEL.GetSize());
  auto opened = panels::harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here: " << opened.error().message;
  panels::harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  // Not live, so that no playhead crosses the pattern.
  PanelEditor a("gater", PANEL, "first", false), b("gater", PANEL, "second", false);
  for (PanelEditor* e : {&a, &b}) e->set("pattern", 1);  // sixteenths: every step open
  a.set("rate", 3);
  b.set("rate", 13);
  const panels::fx::rack::RackLayout l = panels::fx::rack::rack_layout(*dsp::builtin_info("gater"), PANEL);
  ASSERT_TRUE(l.picture);
  const ImRect q = panels::fx::rack::plot_of(*l.picture);
  const panels::theme::Rgba accent = panels::theme::rgb(0xD4, 0x6A, 0x6A);
  // Runs of accent pixels along the full-level line: the open steps of one bar.
  const auto runs = [&] {
    int n = 0;
    bool in = false;
    for (int x = static_cast<int>(q.Min.x) + 2; x < static_cast<int>(q.Max.x) - 2; ++x) {
      const panels::theme::Rgba p = gl.pixel(x, static_cast<int>(q.Min.y));
      const bool lit = std::max({std::abs(p.r - accent.r), std::abs(p.g - accent.g), std::abs(p.b - accent.b)}) < 60;
      n += lit && !in;
      in = lit;
    }
    return n;
  };
  for (int round = 0; round < 2; ++round) {
    s.frame([&](panels::ui::Ui& ui) { a(ui); });
    gl.render(s.frame([&](panels::ui::Ui& ui) { a(ui); }), panels::theme::rgb(0, 0, 0));
    EXPECT_EQ(runs(), 1) << "rate 3 (1 bar): the first step across the bar";
    s.frame([&](panels::ui::Ui& ui) { b(ui); });
    gl.render(s.frame([&](panels::ui::Ui& ui) { b(ui); }), panels::theme::rgb(0, 0, 0));
    EXPECT_EQ(runs(), 16) << "rate 13 (1/16): all sixteen steps";
  }
}

}  // namespace
}  // namespace plenvor::clap::gui
