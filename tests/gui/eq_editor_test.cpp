// The EQ's panel on real instances: band requests reach the engine's command and come back as
// replies to the editor that asked, and two editors open at once keep apart.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "workers/workers.h"
#include "fx/eq/eq_panel.h"
#include "fx/fx_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "harness/gui_session.h"

namespace plenvor::clap::gui {
namespace {

using test::FakeInstance;

const ImRect PANEL(0, 0, 1040, 618);

// One EQ editor: its instance, services, view state and GUI; each frame gets a fresh host.
struct EqEditor {
  FakeInstance f{"eq"};
  EditorServices ed;
  panels::fx::FxView view;
  panels::fx::FxUi state;
  panels::harness::Session s{PANEL.GetSize()};
  double now = 0;

  void frame() {
    s.frame([this](panels::ui::Ui& ui) {
      PlugHost host(f.inst(), ed, now += 1.0 / 60);
      host.drain_requests();
      host.refresh();
      const model::Plugin snapshot = PlugHost::fresh(f.inst());
      view.tap = host.tap();
      panels::fx::fx_panel(host, ui.cx, PANEL, "plugin", snapshot, view, state, 0, true, nullptr, now);
    });
  }
  double value(std::string_view name) { return f.inst().shared->value(*f.inst().table.index_by_name(name)); }
  void double_click(ImVec2 p) {
    for (int i = 0; i < 2; ++i) s.click(p);
    for (int i = 0; i < 8; ++i) frame();
  }
  // Frames until the band request's reply has been taken (about two seconds at most).
  bool await_selection() {
    for (int i = 0; i < 400 && !state.selected; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return state.selected.has_value();
  }
};

TEST(EqEditor, TwoEditorsKeepTheirOwnBandsSelectionAndReplies) {
  EqEditor a, b;
  a.frame();
  b.frame();
  const panels::fx::EqAxes axes = panels::fx::eq_axes(panels::fx::eq_layout(PANEL).graph, 12);
  a.double_click(ImVec2(std::floor(axes.band_x(1000)), axes.gain_y(0)));
  ASSERT_TRUE(a.await_selection());
  EXPECT_EQ(*a.state.selected, 0u);
  EXPECT_EQ(a.value("b1_on"), 1);
  EXPECT_EQ(a.value("b1_type"), 0);
  EXPECT_NEAR(a.value("b1_freq"), 1000, 10);
  for (int i = 0; i < 20; ++i) b.frame();
  EXPECT_FALSE(b.state.selected.has_value());  // the reply went to the editor that asked
  EXPECT_EQ(b.value("b1_on"), 0);

  // A second band in b lands in b's first free band, and a keeps its selection.
  b.double_click(ImVec2(std::floor(axes.band_x(20000)), axes.gain_y(0)));
  ASSERT_TRUE(b.await_selection());
  EXPECT_EQ(b.value("b1_type"), 4);
  EXPECT_EQ(a.value("b1_type"), 0);
  EXPECT_EQ(a.value("b2_on"), 0);
  EXPECT_EQ(*a.state.selected, 0u);
  workers::join_all();
}

TEST(EqEditor, FullEqReportsTheEnginesMessage) {
  EqEditor e;
  for (int n = 1; n <= 24; ++n) {
    const uint32_t i = *e.f.inst().table.index_by_name("b" + std::to_string(n) + "_on");
    e.f.inst().shared->set_value(i, 1);
  }
  e.state.selected = 4;
  e.frame();
  const panels::fx::EqAxes axes = panels::fx::eq_axes(panels::fx::eq_layout(PANEL).graph, 12);
  e.double_click(ImVec2(axes.graph.Max.x - 3, axes.graph.Min.y + 3));  // no handle there
  for (int i = 0; i < 400 && !e.ed.status; ++i) {
    e.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(e.ed.status.has_value());
  EXPECT_TRUE(e.ed.status->error);
  EXPECT_EQ(e.ed.status->text, "all 24 EQ bands are in use \xE2\x80\x94 turn one off first (bN_on = 0)");
  workers::join_all();
}

}  // namespace
}  // namespace plenvor::clap::gui
