/*
 * Checks how a plug-in id leads to its panel and how panel code reaches parameters. The routing
 * tests compare the table, the id look-up and the registry with one another, then draw real frames
 * and count the vertices added. The remaining tests look up parameter specs by kind and pass
 * values through an Fx context into a FakeHost, whose value map and log show what arrived.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "dsp/registry.h"
#include "fx/context.h"
#include "fx/fx_panel.h"
#include "fx/panel_table.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;

model::Plugin snapshot_of(std::string kind) {
  model::Plugin p;
  p.id = "plugin";
  p.kind = std::move(kind);
  return p;
}

TEST(FxPanel, HasPanelOnlyForBuiltPanelsByExactId) {
  const struct {
    const char* id;
    bool panel;
  } cases[] = {
      {"gate", true},
      {"Gate", false},
      {"gate ", false},
      {" gate", false},
      {"sampled", false},
      {"", false},
      {"keela", false},
      {"ulvo", true},
      {"kavra", true},
      {"distortion", true},
      {"ott", true},
      {"synth", true},
      {"drums", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_panel(c.id), c.panel) << "'" << c.id << "'";
}

// A row may have a null draw function; has_panel must then say no for its id. The fixed count
// means that adding or removing a row requires a change here too.
TEST(FxPanel, RoutingTableNamesEachEffectOfTheSuiteOnce) {
  std::set<std::string_view> ids;
  for (const PanelRow& row : panel_rows()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.id << " twice";
    EXPECT_NE(dsp::builtin_info(row.id), nullptr) << row.id << " has no registry row";
    EXPECT_EQ(has_panel(row.id), row.draw != nullptr) << row.id;
  }
  EXPECT_EQ(ids.size(), 43u);
  EXPECT_TRUE(ids.contains("distortion"));
  EXPECT_FALSE(ids.contains("sampled"));
}

// Draws through the dispatcher for one plug-in id and reports what it answered and drew.
struct Dispatch {
  bool answered = false;
  // Starts at -1 so that a frame callback that never ran can't pass for one that drew nothing.
  int vertices = -1;
};
// Host, view and state are new on each call, so no panel state carries over from one id to the
// next.
Dispatch dispatch(const std::string& kind, const std::shared_ptr<const model::Project>& project) {
  harness::Session s(ImVec2(1040, 618));
  FakeHost host(kind);
  FxView view;
  FxUi state;
  const model::Plugin snapshot = snapshot_of(kind);
  Dispatch out;
  s.frame([&](ui::Ui& ui) {
    // The buffer may already hold vertices when the callback starts, so only the growth across the
    // call is counted.
    const int before = ui.painter->VtxBuffer.Size;
    out.answered = fx_panel(host, ui.cx, ImRect(0, 0, 1040, 618), "plugin", snapshot, view, state, 0, true,
                            project, 1.0);
    out.vertices = ui.painter->VtxBuffer.Size - before;
  });
  return out;
}

TEST(FxPanel, DrawsTheGateAndNothingForIdsWithoutAPanel) {
  const auto project = std::make_shared<const model::Project>("song", 48000.0);
  // The gate goes first to prove that this setup can draw at all; without it, zero vertices for
  // the other ids would mean little.
  const Dispatch gate = dispatch("gate", project);
  EXPECT_TRUE(gate.answered);
  EXPECT_GT(gate.vertices, 0);
  for (const char* id : {"sampled", "keela", "Gate"}) {
    const Dispatch none = dispatch(id, project);
    EXPECT_FALSE(none.answered) << id;
    EXPECT_EQ(none.vertices, 0) << id;
  }
  // The frame's project is let go before the dispatcher returns.
  EXPECT_EQ(project.use_count(), 1);
}

TEST(FxPanel, SpecOfLooksUpTheKindsRegistryRow) {
  const dsp::ParamSpec* thr = spec_of(snapshot_of("gate"), "threshold_db");
  ASSERT_NE(thr, nullptr);
  EXPECT_EQ(thr->min, -80);
  EXPECT_EQ(thr->max, 0);
  EXPECT_EQ(thr->def, -45);
  EXPECT_EQ(spec_of(snapshot_of("gate"), "Threshold_db"), nullptr);
  EXPECT_EQ(spec_of(snapshot_of("gate"), "sc_external"), nullptr);  // the boundary's switch, no spec
  EXPECT_EQ(spec_of(snapshot_of("sampled"), "threshold_db"), nullptr);
  EXPECT_EQ(spec_of(snapshot_of(""), ""), nullptr);
}

TEST(FxPanel, ContextReadsLiveValuesAndSendsThroughTheHost) {
  FakeHost host("gate");
  FxUi state;
  const Fx fx{0, host, nullptr, state, 0, true};
  const model::Plugin snapshot = snapshot_of("gate");
  // Written straight into the host's map, past its clamping and its log. The snapshot isn't given
  // this value, so reading -12 back shows that pv asks the host.
  host.values["range_db"] = -12;
  EXPECT_EQ(fx.pv(snapshot, "range_db"), -12);

  const std::string_view names[] = {"release_ms", "attack_ms", "range_db"};
  const std::map<std::string, double> shown = fx.shown_params(snapshot, names);
  ASSERT_EQ(shown.size(), 3u);
  // The names were passed with release_ms first, but the map orders them by name. The 120 below
  // was never set here: it is the registry default FakeHost loaded at construction.
  EXPECT_EQ(shown.begin()->first, "attack_ms");
  EXPECT_EQ(shown.at("release_ms"), 120);

  // The text entry is dropped and the two numbers go out in name order as a single send. Reads
  // leave no log entry, so the log holds exactly one line, which notes only that a tag was present
  // and not its text.
  fx.fx_send(json::Value{{"hold_ms", 200.0}, {"attack_ms", 5.0}, {"label", "text"}}, "ui-7");
  ASSERT_EQ(host.log.size(), 1u);
  EXPECT_EQ(host.log[0], "send attack_ms=5.000000 hold_ms=200.000000 tag");
}

}  // namespace
}  // namespace plenvor::panels::fx
