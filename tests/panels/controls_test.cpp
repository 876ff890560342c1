/*
 * Checks how parameter controls turn values into positions and user input into messages to the
 * host. The scale and binding tests call plain functions; the control tests draw into a headless
 * session with a fake host that records begin, send and end entries in a log. Input is queued on
 * the session first and takes effect as later frames are drawn, so a test must draw enough frames
 * before it reads the log. A drag sends tagged values between a begin and an end, while a reset,
 * choice or toggle sends one untagged value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"
#include "param/controls.h"
#include "param/position.h"

namespace plenvor::panels::param {
namespace {

using test::FakeHost;
using theme::rgb;
using Log = std::vector<std::string>;

TEST(Positions, LogAndLinearScales) {
  const dsp::ParamSpec hz{"f", "Hz", "", 20, 20000, 1000}, hold{"h", "ms", "", 0, 500, 0},
      att{"a", "ms", "", 1, 100, 1}, gain{"g", "dB", "", 1, 21, 1}, q{"q", "Q", "", 0.5, 8, 1},
      pct{"m", "", "", 0, 1, 1}, ratio{"r", ":1", "", 1, 20, 2};
  // On a logarithmic scale the middle is the geometric mean of the ends: sqrt(20 * 20000) = 632.46
  // Hz, sqrt(1 * 100) = 10 ms, sqrt(0.5 * 8) = 2. On a linear one it is the plain mean, as for the
  // gain: (11 - 1) / (21 - 1) = 0.5.
  const struct {
    const dsp::ParamSpec* spec;
    double value, position;
  } cases[] = {
      {&hz, 20, 0},     {&hz, 20000, 1},    {&hz, 632.455532, 0.5},
      {&hz, 5, 0},      {&hz, 1e6, 1},      {&hold, 250, 0.5},  // a range from 0 stays linear
      {&att, 10, 0.5},                                          // from 1 it is logarithmic
      {&gain, 11, 0.5},                                         // decibels are always linear
      {&q, 2, 0.5},     {&pct, 0.25, 0.25}, {&ratio, std::sqrt(20.0), 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(norm_of(*c.spec, c.value), c.position, 1e-9) << c.spec->name << " " << c.value;
    // Values outside the range are clamped to an end on the way in, so they cannot survive the
    // round trip.
    if (c.value >= c.spec->min && c.value <= c.spec->max) {
      EXPECT_NEAR(denorm_of(*c.spec, c.position), c.value, 1e-6 * c.value + 1e-9);
    }
  }
  EXPECT_EQ(denorm_of(hz, 1.5), 20000);
  EXPECT_EQ(denorm_of(hold, -0.2), 0);
  // NaN has to pass through the clamp as NaN rather than turn into one end of the range.
  EXPECT_TRUE(std::isnan(norm_of(hold, std::numeric_limits<double>::quiet_NaN())));
}

TEST(Bindings, UnitsChooseKindRangeAndScale) {
  const dsp::ParamSpec st{"t", "st", "", -24, 24, 0}, hz{"f", "Hz", "", 20, 20000, 1000},
      pct{"m", "", "", 0, 1, 1};
  EXPECT_EQ(binding_of(&st).kind, kit::Fmt::Plain);
  EXPECT_EQ(binding_of(&hz).kind, kit::Fmt::Hz);
  EXPECT_TRUE(binding_of(&hz).log);
  EXPECT_EQ(binding_of(&pct).kind, kit::Fmt::Percent);
  const Binding none = binding_of(nullptr);
  EXPECT_EQ(none.kind, kit::Fmt::Plain);
  // Without a spec the range is unbounded. The lower end is lowest(), because min() of a double is
  // the smallest positive normal number.
  EXPECT_EQ(none.min, std::numeric_limits<double>::lowest());
  EXPECT_EQ(none.max, std::numeric_limits<double>::max());
}

// A knob on the gate's hold time (0 to 500 ms, linear) at (100, 100), 40 points wide.
struct KnobPanel {
  FakeHost host{"gate"};
  double shown = 0;
  void operator()(ui::Ui& ui) { shown = knob(host, ui, "hold_ms", "HOLD", rgb(227, 165, 69), 100, 100, 40); }
};

TEST(Knob, ADragOpensSendsTaggedValuesAndCloses) {
  for (const bool fine : {false, true}) {
    harness::Session s;
    KnobPanel panel;
    // Starting from 0 makes the final value equal to the distance dragged.
    panel.host.values["hold_ms"] = 0;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    if (fine) s.modifiers({.shift = true});
    s.drag(ImVec2(100, 100), ImVec2(100, 5), 10, draw);  // 95 points up
    for (int i = 0; i < 40; ++i) s.frame(draw);          // settle
    const Log& log = panel.host.log;
    // The least a drag may log is a begin, one send and an end; the loop below then looks at the
    // entries between the two ends.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "begin hold_ms");
    EXPECT_EQ(log.back(), "end hold_ms");
    for (size_t i = 1; i + 1 < log.size(); ++i) EXPECT_NE(log[i].find(" tag"), std::string::npos) << log[i];
    // 95 points cover half the range, so full travel is 190 points; with Shift it is 1000 points,
    // and 95 of them give 0.095 * 500 = 47.5 ms.
    const double expected = fine ? 500 * 0.095 : 250;  // middle of the range; 0.095 of it with Shift
    EXPECT_NEAR(panel.host.values["hold_ms"], expected, 0.51) << fine;
    EXPECT_NEAR(panel.shown, expected, 0.51);
  }
}

TEST(Knob, TheFirstBoundControlOfTheLastFrameIsNotedForToolsOutside) {
  harness::Session s;
  FakeHost host{"gate"};
  s.frame([&](ui::Ui& ui) {
    knob(host, ui, "hold_ms", "HOLD", rgb(227, 165, 69), 100, 100, 40);
    knob(host, ui, "release_ms", "RELEASE", rgb(227, 165, 69), 300, 100, 40);
  });
  const std::optional<ImRect> first = s.cx().param_control();
  ASSERT_TRUE(first.has_value());
  // A knob 40 points wide centred on (100, 100) spans 80 to 120 on both axes. The second knob, at
  // x = 300, must not replace it.
  EXPECT_EQ(first->Min, ImVec2(80, 80));
  EXPECT_EQ(first->Max, ImVec2(120, 120));
  s.frame([](ui::Ui&) {});
  EXPECT_FALSE(s.cx().param_control().has_value()) << "a frame that draws no control notes none";
}

TEST(Knob, DoubleClickResetsOnlyAwayFromTheDefault) {
  for (const double start : {60.0, 300.0}) {
    harness::Session s;
    KnobPanel panel;
    panel.host.values["hold_ms"] = start;
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    s.click(ImVec2(100, 100));
    s.click(ImVec2(100, 100));
    s.settle(draw);
    Log sends;
    // Begin and end entries are left out, so this test constrains just the values sent.
    for (const std::string& e : panel.host.log)
      if (e.starts_with("send")) sends.push_back(e);
    if (start == 300) {
      EXPECT_EQ(sends, (Log{"send hold_ms=60.000000"}));  // one untagged value
    } else {
      EXPECT_TRUE(sends.empty()) << start;  // already at the default of 60
    }
  }
  // A single click resets nothing.
  harness::Session s;
  KnobPanel panel;
  panel.host.values["hold_ms"] = 300;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  s.click(ImVec2(100, 100));
  s.settle(draw);
  EXPECT_TRUE(panel.host.sends.empty());
}

// Two clicks that arrive together stay a double click however slowly the frames that take them
// apart are drawn (a busy machine: half a second each).
TEST(Knob, ADoubleClickSurvivesSlowFrames) {
  harness::Session s;
  KnobPanel panel;
  panel.host.values["hold_ms"] = 300;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  s.click(ImVec2(100, 100));
  s.click(ImVec2(100, 100));
  // Draws until the queued clicks are used up. The limit of 8 frames stops the loop if the queue
  // never drains, which the assertion below then reports.
  for (int i = 0; i < 8 && !s.cx().input.empty(); ++i) s.frame(draw, 0.5f);
  s.frame(draw, 0.5f);
  ASSERT_TRUE(s.cx().input.empty());
  EXPECT_EQ(panel.host.sends.size(), 1u) << "the double click restores the default";
}

TEST(Knob, NamesThePluginLacksDrawNothing) {
  harness::Session s;
  FakeHost host("gate");
  // These start at -1 so that the zeros expected below show that the frame ran and the controls
  // returned 0.
  int added = -1;
  double v = -1, f = -1;
  s.frame([&](ui::Ui& ui) {
    const int before = ui.painter->VtxBuffer.Size;
    v = knob(host, ui, "no_such", "X", rgb(1, 2, 3), 50, 50, 40);
    ImRect r(10, 10, 90, 30);
    f = field_param(host, ui, r, "no_such", "CAP", kit::Fmt::Plain);
    // An unchanged vertex count shows that neither call painted anything, not even a label or an
    // empty frame.
    added = ui.painter->VtxBuffer.Size - before;
  });
  EXPECT_EQ(v, 0);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(added, 0);
}

TEST(KnobRow, CellsAreCentred) {
  EXPECT_TRUE(knob_row_centres(ImRect(0, 0, 600, 80), 0, 40).empty());
  const auto c = knob_row_centres(ImRect(0, 10, 600, 80), 3, 40);
  ASSERT_EQ(c.size(), 3u);
  // Three cells of 102 points take 306 of the 600, leaving 147 on each side, so the first centre
  // is at 147 + 51 = 198.
  EXPECT_EQ(c[0], ImVec2(300 - 102, 32));  // cells of 102 points, centred on x = 300
  EXPECT_EQ(c[1], ImVec2(300, 32));
  EXPECT_EQ(c[2], ImVec2(300 + 102, 32));
  // Three cells of 102 points do not fit in 90, so the width is shared out: 90 / 3 = 30, with the
  // first centre at 15.
  const auto narrow = knob_row_centres(ImRect(0, 0, 90, 80), 3, 40);
  EXPECT_EQ(narrow[0].x, 15);  // cells of 30 points
}

TEST(Choices, IndexAndToggleStateFromTheModel) {
  const struct {
    // The model value is rounded to the nearest index, halves up (2.5 gives 3, 1.49 gives 1).
    // Negative values and NaN fall back to index 0.
    double model;
    size_t index;
  } cases[] = {{2.5, 3}, {-0.7, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1.49, 1}, {0, 0}};
  const std::vector<std::string_view> labels{"A", "B", "C", "D"};
  for (const auto& c : cases) {
    harness::Session s;
    FakeHost host("gate");
    host.values["mode"] = c.model;
    size_t shown = 99;
    s.frame([&](ui::Ui& ui) {
      shown = choice_param(host, ui, ImRect(0, 0, 200, 20), "mode", labels, rgb(9, 9, 9));
    });
    EXPECT_EQ(shown, c.index) << c.model;
  }
  harness::Session s;
  FakeHost host("gate");
  host.values["hold_ms"] = 0;  // any parameter name serves; its value stands for the choice
  const auto seg = [&](ui::Ui& ui) {
    choice_param(host, ui, ImRect(0, 0, 200, 20), "hold_ms", labels, rgb(9, 9, 9));
  };
  s.frame(seg);
  // Four labels across 200 points make segments 50 wide, so x = 125 lies in the one from 100 to
  // 150, index 2.
  s.click(ImVec2(125, 10));  // segment 2
  s.settle(seg);
  EXPECT_EQ(host.log, (Log{"send hold_ms=2.000000"}));

  host.values["sc_external"] = 0.5;  // 0.5 itself is off
  host.log.clear();
  // Starts as true so that the check for false below proves the control returned its state.
  bool on = true;
  const auto tog = [&](ui::Ui& ui) {
    on = toggle_param(host, ui, ImRect(0, 40, 80, 60), "sc_external", "SC", rgb(9, 9, 9));
  };
  s.frame(tog);
  EXPECT_FALSE(on);
  s.click(ImVec2(40, 50));
  s.settle(tog);
  EXPECT_EQ(host.log, (Log{"send sc_external=1.000000"}));
}

TEST(SendJson, NumbersInNameOrderInOneCall) {
  FakeHost host("gate");
  // Names sort by byte value, which puts "B" before "a". Text and null members are dropped without
  // stopping the numbers around them.
  send_json(host, json::Value{{"b", 1}, {"a", 2.5}, {"c", "text"}, {"B", -3}, {"d", nullptr}}, std::nullopt);
  EXPECT_EQ(host.log, (Log{"send B=-3.000000 a=2.500000 b=1.000000"}));
  send_json(host, json::Value{{"x", 1u}}, "ui-4");
  EXPECT_EQ(host.log.back(), "send x=1.000000 tag");
  host.log.clear();
  // With no named number to send, the host must not be called at all, not even with an empty list.
  // The array does hold numbers, but they have no names.
  send_json(host, json::Value::object(), std::nullopt);
  send_json(host, json::Value::array({1, 2}), std::nullopt);
  send_json(host, json::Value{{"s", "only text"}}, std::nullopt);
  send_json(host, json::Value(5), std::nullopt);
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
}  // namespace plenvor::panels::param
