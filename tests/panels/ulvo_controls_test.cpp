// The synthesizer panel's parameter controls: the knob's travel, steps, reset, drop target and
// modulation menu, the number fields, the dropdown from a row's minimum and the switches.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/ulvo/ulvo_params.h"
#include "dsp/ulvo/vocabulary.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "param/position.h"
#include "ulvo/style/controls.h"

namespace plenvor::panels::ulvo {
namespace {

using test::FakeHost;
namespace u = dsp::ulvo;

// Plays pointer gestures on the real controls in a GUI session and checks what reaches a fake
// host. Knob and Fields are drawing callables that keep host, snapshot and panel state across
// frames, so a gesture in one frame shows its effect in the next. Every gesture test draws a frame
// before it presses and some more before it reads results. Parameter edits then show up in the
// host's values and log, modulation routes as synth_patch commands.
constexpr size_t CUTOFF = dsp::param_index(u::ULVO_PARAMS, "filter1_cutoff");
constexpr size_t RES = dsp::param_index(u::ULVO_PARAMS, "filter1_res");
constexpr size_t OCTAVE = dsp::param_index(u::ULVO_PARAMS, "osc1_octave");
constexpr size_t OSC_ON = dsp::param_index(u::ULVO_PARAMS, "osc1_on");
constexpr size_t VOICES = dsp::param_index(u::ULVO_PARAMS, "voices");
const ImVec2 KNOB(100, 120);

// The label stays CUTOFF whatever index a test picks, and shown holds what the control returned in
// the latest frame, to be compared with the host's value.
struct Knob {
  FakeHost host{"ulvo"};
  UlvoState state;
  Live live;
  model::Plugin snapshot;
  size_t index = CUTOFF;
  double shown = 0;
  void operator()(ui::Ui& ui) {
    shown = ukn(host, ui, state, live, "plugin", snapshot, index, KNOB.x, KNOB.y, 44, "CUTOFF", style::ACCENT);
  }
};

// Drops the begin and end entries of a gesture, so a test can compare the exact list of values
// sent, including an empty one.
std::vector<std::string> sends_of(const FakeHost& host) {
  std::vector<std::string> out;
  for (const std::string& e : host.log)
    if (e.starts_with("send")) out.push_back(e);
  return out;
}

// Starting from the minimum makes the drag a direct measure of the travel: 190 points up reach the
// maximum exactly, while with shift the same drag covers 190 / 1000 = 0.19 of the normalised
// range.
TEST(UlvoKnob, TravelIs190PointsAnd1000WithShiftInTaggedGestures) {
  for (const bool fine : {false, true}) {
    harness::Session s(ImVec2(400, 400));
    Knob k;
    const auto& spec = u::ULVO_PARAMS[CUTOFF];
    k.host.values["filter1_cutoff"] = spec.min;
    const auto draw = [&](ui::Ui& ui) { k(ui); };
    s.frame(draw);
    if (fine) s.modifiers({.shift = true});
    s.drag(KNOB, ImVec2(KNOB.x, KNOB.y - 190), 12, draw);
    for (int i = 0; i < 40; ++i) s.frame(draw);
    const double got = k.host.values["filter1_cutoff"];
    if (fine) {
      EXPECT_NEAR(param::norm_of(spec, got), 0.19, 0.002);
    } else {
      EXPECT_EQ(got, spec.max);
    }
    // The whole drag is one gesture: begin comes before any value and end stays the last entry
    // even after the forty idle frames, so nothing may be written once it is closed.
    EXPECT_EQ(k.host.log.front(), "begin filter1_cutoff");
    EXPECT_EQ(k.host.log.back(), "end filter1_cutoff");
    for (size_t i = 0; i < k.host.tags.size(); ++i) EXPECT_TRUE(k.host.tags[i].starts_with("ui-"));
    EXPECT_NEAR(k.shown, got, 1e-9);
  }
}

TEST(UlvoKnob, DraggedValuesLandOnTheStepsOfTheUnit) {
  // A cutoff around 12 kHz moves in 100 Hz, around 500 Hz in 1 Hz; a unitless knob in 0.01.
  const struct {
    size_t index;
    double start, step;
  } cases[] = {{CUTOFF, 12000, 100}, {CUTOFF, 1500, 10}, {CUTOFF, 500, 1}, {RES, 0.3, 0.01}};
  for (const auto& c : cases) {
    harness::Session s(ImVec2(400, 400));
    Knob k;
    k.index = c.index;
    k.host.values[std::string(u::ULVO_PARAMS[c.index].name)] = c.start;
    const auto draw = [&](ui::Ui& ui) { k(ui); };
    s.frame(draw);
    // Three points are 3 / 190, about 0.016 of the travel: enough to leave each start value,
    // little enough to stay among values that share its step.
    s.drag(KNOB, ImVec2(KNOB.x, KNOB.y - 3), 3, draw);
    for (int i = 0; i < 40; ++i) s.frame(draw);
    const double v = k.host.values[std::string(u::ULVO_PARAMS[c.index].name)];
    EXPECT_NE(v, c.start) << c.start;
    // The remainder is the signed distance to the nearest multiple, so a value a hair below a step
    // passes too; fmod would give almost a whole step there.
    EXPECT_NEAR(std::remainder(v, c.step), 0.0, 1e-6) << c.start << " -> " << v;
  }
}

// The host's value is 900 in both rounds and only the snapshot differs, so the decision to send
// must come from the stored value and not from the one on display.
TEST(UlvoKnob, DoubleClickResetsOnlyWhenTheStoredValueDiffers) {
  for (const bool away : {false, true}) {
    harness::Session s(ImVec2(400, 400));
    Knob k;
    k.host.values["filter1_cutoff"] = 900;
    if (away) k.snapshot.params["filter1_cutoff"] = 900;  // else the stored value is the default
    const auto draw = [&](ui::Ui& ui) { k(ui); };
    s.frame(draw);
    s.click(KNOB);
    s.click(KNOB);
    s.settle(draw);
    if (away) {
      EXPECT_EQ(sends_of(k.host), (std::vector<std::string>{"send filter1_cutoff=20000.000000"}));
    } else {
      EXPECT_TRUE(sends_of(k.host).empty());
    }
  }
}

// A bipolar source such as 5 starts with a depth of 0.2, the one-sided 1 and 15 with 0.3. No
// amount means that no command may go out: source 9 already has a route to the cutoff, and the
// voice count is no destination.
TEST(UlvoKnob, DroppedSourceChipsAddOneRouteOnlyOnDestinations) {
  const struct {
    uint32_t source;
    size_t index;
    bool routed;
    std::optional<double> amount;
  } cases[] = {{5, CUTOFF, false, 0.2}, {1, CUTOFF, false, 0.3}, {15, CUTOFF, false, 0.3},
               {9, CUTOFF, true, std::nullopt}, {5, VOICES, false, std::nullopt}};
  for (const auto& c : cases) {
    harness::Session s(ImVec2(400, 400));
    Knob k;
    k.index = c.index;
    if (c.routed) k.live.rows.push_back(Route{0, c.source, static_cast<uint32_t>(CUTOFF), 0.5, 0});
    const auto draw = [&](ui::Ui& ui) { k(ui); };
    // Stands in for a drag begun on a source chip; the release over the zone is what completes the
    // drop.
    k.state.src_drag = c.source;
    s.move(ImVec2(KNOB.x + 30, KNOB.y));  // inside the grown zone, outside the knob
    s.frame(draw);
    s.press();
    s.frame(draw);
    s.release();
    s.frame(draw);
    if (!c.amount) {
      EXPECT_TRUE(k.host.commands.empty()) << c.source;
      continue;
    }
    ASSERT_EQ(k.host.commands.size(), 1u) << c.source;
    EXPECT_EQ(k.host.commands[0].name, "synth_patch");
    const json::Value& args = k.host.commands[0].args;
    EXPECT_EQ(args["track"], "plugin");
    EXPECT_EQ(args["mods"][0]["from"], u::SOURCES[c.source]);
    EXPECT_EQ(args["mods"][0]["to"], "filter1_cutoff");
    EXPECT_DOUBLE_EQ(args["mods"][0]["amount"].get<double>(), *c.amount);
  }
}

// Entries 0 and 1 stand for the two routes in row order, and a route is removed by patching its
// amount to 0. Entry 2 resets the knob, and does so although the snapshot stores no cutoff, where
// a double click would send nothing.
TEST(UlvoKnob, MenuRemovesARouteAndResetsRegardless) {
  for (const int entry : {0, 1, 2}) {
    harness::Session s(ImVec2(400, 400));
    Knob k;
    k.live.rows = {Route{0, 5, static_cast<uint32_t>(CUTOFF), 0.4, 0}, Route{1, 1, static_cast<uint32_t>(CUTOFF), 0.2, 0}};
    const auto draw = [&](ui::Ui& ui) { k(ui); };
    s.frame(draw);
    s.move(KNOB);
    s.press(ui::Button::Secondary);
    s.release(ui::Button::Secondary);
    s.settle(draw);
    // The menu opens at the pointer: one line per entry below it.
    const float line = ImGui::GetTextLineHeightWithSpacing();
    s.click(ImVec2(KNOB.x + 30, KNOB.y + 10 + line * (static_cast<float>(entry) + 0.5f)));
    s.settle(draw);
    if (entry == 2) {
      EXPECT_TRUE(k.host.commands.empty());
      EXPECT_EQ(sends_of(k.host), (std::vector<std::string>{"send filter1_cutoff=20000.000000"}));
      continue;
    }
    ASSERT_EQ(k.host.commands.size(), 1u) << entry;
    EXPECT_EQ(k.host.commands[0].args["mods"][0]["from"], entry == 0 ? "lfo1" : "env1");
    EXPECT_EQ(k.host.commands[0].args["mods"][0]["amount"], 0.0);
  }
}

TEST(UlvoKnob, EnginePositionsMapBackToTheDisplayScale) {
  // Hz rows: logarithmic on both scales, so the positions agree.
  EXPECT_NEAR(display_of_engine(CUTOFF, 0.5), 0.5, 1e-9);
  // Positions outside 0..1 are clamped to the ends of the scale.
  EXPECT_EQ(display_of_engine(CUTOFF, -1), 0.0);
  EXPECT_EQ(display_of_engine(CUTOFF, 2), 1.0);
  EXPECT_NEAR(display_of_engine(RES, 0.25), 0.25, 1e-9);
}

// Three controls side by side with gaps of 20 points, so that each gesture touches one of them.
// The lamp's return value is overwritten every frame and shows the flipped state once the click
// has settled.
struct Fields {
  FakeHost host{"ulvo"};
  model::Plugin snapshot;
  bool lamp_was = false;
  void operator()(ui::Ui& ui) {
    unum(host, ui, ImRect(20, 20, 60, 40), "plugin", snapshot, OCTAVE);
    unum_pct(host, ui, ImRect(80, 20, 120, 40), "plugin", snapshot, RES);
    lamp_was = ulamp(host, ui, ImRect(140, 20, 160, 40), "plugin", snapshot, OSC_ON, style::ACCENT);
  }
};

TEST(UlvoFields, NumberFieldsStepWholeOctavesAndPercentAndTheLampFlips) {
  harness::Session s(ImVec2(400, 400));
  Fields f;
  const auto draw = [&](ui::Ui& ui) { f(ui); };
  s.frame(draw);
  s.drag(ImVec2(40, 30), ImVec2(40, 30 - 30), 6, draw);  // 30/110 of 8 octaves: 2.18 -> 2
  for (int i = 0; i < 40; ++i) s.frame(draw);
  EXPECT_EQ(f.host.values["osc1_octave"], 2);
  const double res = f.host.values["filter1_res"];
  s.drag(ImVec2(100, 30), ImVec2(100, 30 - 15), 5, draw);  // 15/150 = +0.1
  for (int i = 0; i < 40; ++i) s.frame(draw);
  EXPECT_NEAR(f.host.values["filter1_res"], res + 0.1, 1e-9);
  // A switch is stored as a number and counts as on above 0.5; comparing with the state found here
  // keeps the check independent of the default.
  const bool was = f.host.values["osc1_on"] > 0.5;
  s.click(ImVec2(150, 30));
  s.settle(draw);
  EXPECT_EQ(f.host.values["osc1_on"] > 0.5, !was);
  EXPECT_EQ(f.lamp_was, !was);
}

}  // namespace
}  // namespace plenvor::panels::ulvo
