/*
 * Guards the rule that panels reach their parameters by reference, an index settled ahead of
 * drawing, and not by searching for a name in each frame. The fake host counts the look-ups by
 * name, and the drawing tests require that count to stay at zero. The remaining tests show that
 * references still read and write the host's named values, and how a group of values is sent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dsp/builtin/gate_params.h"
#include "dsp/eq/eq_params.h"
#include "dsp/param_ref.h"
#include "dsp/registry.h"
#include "fx/fx_panel.h"
#include "fx/panel_table.h"
#include "harness/gui_session.h"
#include "keela/keela_panel.h"
#include "panels/fake_host.h"
#include "param/controls.h"

namespace plenvor::panels {
namespace {

using test::FakeHost;

// Resolving a name in a constant expression means the search costs nothing at run time. The second
// check pins the end of the table: the last band's bypass is the last parameter.
static_assert(dsp::param_ref(dsp::builtin::GATE_PARAMS, "range_db").index == dsp::builtin::GATE_RANGE);
static_assert(dsp::param_ref(dsp::eq::EQ_PARAMS, "b24_bypass").index == dsp::eq::PARAM_COUNT - 1);

model::Plugin snapshot_of(const FakeHost& host, std::string kind) {
  model::Plugin p;
  p.id = "plugin";
  p.kind = std::move(kind);
  for (const auto& [name, v] : host.values) p.params[name] = v;
  return p;
}

// Draws `frames` frames of the plug-in's effect panel and answers the look-ups by name they made.
uint64_t lookups_drawing(FakeHost& host, const std::string& kind, int frames) {
  harness::Session s(ImVec2(1040, 618));
  fx::FxView view;
  fx::FxUi state;
  const model::Plugin snapshot = snapshot_of(host, kind);
  const auto project = std::make_shared<const model::Project>("song", 48000.0);
  // The count is taken after the snapshot is built, so only the drawing is measured.
  const uint64_t before = host.name_lookups();
  for (int i = 0; i < frames; ++i)
    s.frame([&](ui::Ui& ui) {
      fx::fx_panel(host, ui.cx, ImRect(0, 0, 1040, 618), "plugin", snapshot, view, state, 0, true, project,
                   1.0 + i / 60.0);
    });
  return host.name_lookups() - before;
}

TEST(ParamRef, EveryEffectPanelDrawsWithoutLookingUpParametersByName) {
  for (const fx::PanelRow& row : fx::panel_rows()) {
    FakeHost host{std::string(row.id)};
    EXPECT_EQ(lookups_drawing(host, std::string(row.id), 2), 0u) << row.id;
  }
  // The vocoder's panel is drawn through its own function and not through `fx_panel`, so the
  // helper above does not fit it.
  FakeHost host("vocoder");
  keela::KeelaMemory memory;
  harness::Session s(ImVec2(1040, 618));
  s.frame([&](ui::Ui& ui) { keela::panel(host, ui, ImRect(0, 0, 1040, 618), memory, nullptr); });
  EXPECT_EQ(host.name_lookups(), 0u);
}

TEST(ParamRef, TheEqWithEveryBandOnLooksUpNoName) {
  FakeHost host("eq");
  // All 24 bands are on, with types from 0 to 4, gains from -3 to 3 and a dynamic range on the odd
  // ones, so that the drawing of many kinds of band runs and not just the defaults.
  for (int n = 1; n <= 24; ++n) {
    const std::string p = "b" + std::to_string(n) + "_";
    host.values[p + "on"] = 1;
    host.values[p + "type"] = n % 5;
    host.values[p + "gain"] = (n % 7) - 3.0;
    host.values[p + "dyn_range"] = n % 2 ? -6 : 0;
  }
  EXPECT_EQ(lookups_drawing(host, "eq", 3), 0u);
}

// A host that keeps values by name still answers references, through their names; the name forms
// are counted, so a panel that slips back to them shows.
TEST(ParamRef, ReferencesReachAHostThatKeepsValuesByName) {
  FakeHost host("gate");
  constexpr dsp::ParamRef RANGE = dsp::param_ref(dsp::builtin::GATE_PARAMS, "range_db");
  host.send(RANGE, -20, std::nullopt);
  EXPECT_EQ(host.values.at("range_db"), -20);
  EXPECT_EQ(host.model(RANGE), -20);
  // This has to come before the two calls by name below, which raise the count to 2.
  EXPECT_EQ(host.name_lookups(), 0u);
  EXPECT_EQ(host.model("range_db"), -20);
  EXPECT_EQ(host.spec("range_db"), &RANGE.spec());
  EXPECT_EQ(host.name_lookups(), 2u);
}

TEST(ParamRef, SendValuesSendsFiniteValuesInNameOrderInOneCall) {
  FakeHost host("gate");
  const dsp::ParamRef hold = dsp::param_ref(dsp::builtin::GATE_PARAMS, "hold_ms");
  const dsp::ParamRef attack = dsp::param_ref(dsp::builtin::GATE_PARAMS, "attack_ms");
  const dsp::ParamRef range = dsp::param_ref(dsp::builtin::GATE_PARAMS, "range_db");
  // The values are given out of name order, with one that is not a number. That one is dropped,
  // the others are sorted by name, and all go out in a single call under one tag.
  param::send_values(host, {{range, std::nan("")}, {hold, 200}, {attack, 5}}, "ui-3");
  ASSERT_EQ(host.sends.size(), 1u);
  ASSERT_EQ(host.sends[0].size(), 2u);
  EXPECT_EQ(host.sends[0][0].first, "attack_ms");
  EXPECT_EQ(host.sends[0][1].first, "hold_ms");
  EXPECT_EQ(host.tags[0], "ui-3");
  param::send_values(host, {{range, std::nan("")}}, std::nullopt);
  EXPECT_EQ(host.sends.size(), 1u);  // nothing finite, nothing sent
}

}  // namespace
}  // namespace plenvor::panels
