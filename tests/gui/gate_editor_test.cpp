#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx/fx_panel.h"
#include "fx/gate_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "harness/gui_session.h"

namespace plenvor::clap::gui {
namespace {

using test::describe;
using test::FakeInstance;
using Strings = std::vector<std::string>;

// The gate's panel on a real instance: each frame gets a fresh host, as in the editor.
struct GateEditor {
  FakeInstance f{"gate"};
  EditorServices ed;
  panels::fx::FxView view;
  panels::fx::FxUi state;
  model::Plugin snapshot;
  ImRect rect{0, 0, 600, 315};  // the history area is 168 points high
  double now = 0;

  GateEditor() { snapshot = PlugHost::fresh(f.inst()); }
  void operator()(panels::ui::Ui& ui) {
    PlugHost host(f.inst(), ed, now += 1.0 / 60);
    view.tap = host.tap();
    panels::fx::fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, true, nullptr, now);
  }
  double value(std::string_view name) { return f.inst().shared->value(*f.inst().table.index_by_name(name)); }
  uint32_t index(std::string_view name) { return *f.inst().table.index_by_name(name); }
};

TEST(GateEditor, ThresholdDragReachesTheInstanceAsOneGesture) {
  panels::harness::Session s(ImVec2(600, 315));
  GateEditor editor;
  const auto draw = [&](panels::ui::Ui& ui) { editor(ui); };
  s.frame(draw);
  const panels::fx::GateLayout g = panels::fx::gate_layout(editor.rect);
  const ImVec2 line(g.under.GetCenter().x, panels::fx::gate_threshold_y(g.under, -45));
  s.drag(line, ImVec2(line.x, line.y - 10), 10, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);

  EXPECT_DOUBLE_EQ(editor.value("threshold_db"), -40);
  const Strings events = describe(editor.f.events());
  const std::string t = std::to_string(editor.index("threshold_db"));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "B" + t);
  EXPECT_EQ(events.back(), "E" + t);
  for (size_t i = 1; i + 1 < events.size(); ++i)
    EXPECT_EQ(events[i].rfind("S" + t + "=", 0), 0u) << events[i];
  EXPECT_EQ(events[events.size() - 2], "S" + t + "=-40");
}

TEST(GateEditor, SidechainSwitchTurnsTheBoundarysSwitchOn) {
  panels::harness::Session s(ImVec2(600, 315));
  GateEditor editor;
  const auto draw = [&](panels::ui::Ui& ui) { editor(ui); };
  s.frame(draw);
  s.frame(draw);
  const panels::fx::GateLayout g = panels::fx::gate_layout(editor.rect);
  s.click(ImVec2(g.strip.Min.x + 60, g.strip.GetCenter().y));
  s.settle(draw);
  EXPECT_DOUBLE_EQ(editor.value("sc_external"), 1);
  const std::string i = std::to_string(editor.index("sc_external"));
  EXPECT_EQ(describe(editor.f.events()), (Strings{"B" + i, "S" + i + "=1", "E" + i}));
}

}  // namespace
}  // namespace plenvor::clap::gui
