/*
 * Plays pointer input into the gate's panel, drawn over a real instance, and checks both ends of
 * each edit: the value the instance holds afterwards and the events left on its ring. Pointer
 * targets come from the panel's own layout functions, so they follow the drawing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx/fx_panel.h"
#include "fx/gate_panel.h"
#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "gui/panel_editor.h"
#include "harness/gui_session.h"

namespace plenvor::clap::gui {
namespace {

using test::describe;
using test::FakeInstance;
using Strings = std::vector<std::string>;

// The gate's panel on a real instance; the history area is 168 points high.
struct GateEditor : test::PanelEditor {
  // The rectangle starts at 0,0 and matches the 600x315 sessions below, so layout positions serve
  // directly as pointer positions.
  GateEditor() : PanelEditor("gate", ImRect(0, 0, 600, 315)) {}
};

TEST(GateEditor, ThresholdDragReachesTheInstanceAsOneGesture) {
  panels::harness::Session s(ImVec2(600, 315));
  GateEditor editor;
  const auto draw = [&](panels::ui::Ui& ui) { editor(ui); };
  s.frame(draw);
  const panels::fx::GateLayout g = panels::fx::gate_layout(editor.rect);
  const ImVec2 line(g.under.GetCenter().x, panels::fx::gate_threshold_y(g.under, -45));
  // The drag starts at the height of -45 dB and rises 10 points, ending at -40: half a dB per
  // point.
  s.drag(line, ImVec2(line.x, line.y - 10), 10, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);

  EXPECT_DOUBLE_EQ(editor.value("threshold_db"), -40);
  const Strings events = describe(editor.f.events());
  const std::string t = std::to_string(editor.index("threshold_db"));
  // Begin, one set and end make three, which also keeps the size() - 2 index below in range.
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
  // The whole list is compared, so a repeated set or a second gesture from one click would fail.
  EXPECT_EQ(describe(editor.f.events()), (Strings{"B" + i, "S" + i + "=1", "E" + i}));
}

}  // namespace
}  // namespace plenvor::clap::gui
