/*
 * Exercises the EQ panel at three depths: its geometry and band functions called directly, the
 * whole panel driven by simulated pointer and keyboard input, and the panel rendered through
 * OpenGL with its pixels read back. The interactive tests keep parameter values in a recording
 * host, which the panel's draw call copies into the plugin snapshot before handing it to the
 * dispatcher. What the panel does then shows up in the host as value batches with their tags, as
 * requests or as status texts, and the values sent are what the next frame draws. Positions to
 * click or sample are derived from the same layout and axes functions the panel has, so a test
 * sets its bands, draws a frame and then asks for a handle. Band numbers in parameter names, in
 * solo_band and in replies start at 1, while the selection and the band functions count from 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "fx/eq/eq_panel.h"
#include "fx/fx_panel.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;
using theme::rgb;

// The EQ's editor is 1040 x 640 points by default; the panel gets it less the 22-point footer.
const ImRect EDITOR_PANEL(0, 0, 1040, 618);
const std::string ARTIFACTS = PLENVOR_ARTIFACTS;

// The EQ panel drawn through the dispatcher, as the editor does, with a recording host. The
// snapshot names every EQ parameter; the host holds their live values.
struct EqPanel {
  // The host comes first because the constructor below reads its values to fill the snapshot.
  FakeHost host{"eq"};
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  ImRect rect = EDITOR_PANEL;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("p", 48000);
  bool live = true;
  double now = 0;

  // The names in the snapshot are fixed here. The draw call refreshes just these, so a parameter
  // added to the host's values later would never reach the panel.
  EqPanel() {
    snapshot.id = "plugin";
    snapshot.kind = "eq";
    for (const auto& [name, v] : host.values) snapshot.params[name] = v;
  }
  // Each frame the snapshot carries the live values, as the editor's does.
  void operator()(ui::Ui& ui) {
    // The clock is simulated: a frame is worth 1/60 s, and a test that needs a longer pause adds
    // to now itself. Time-dependent behaviour therefore doesn't hinge on how fast the test runs.
    now += 1.0 / 60;
    for (auto& [name, v] : snapshot.params) v = host.values.at(name);
    fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, project, now);
  }
  // Switches band n (1-based) on with its type, frequency and gain.
  void band(int n, BandType::Kind type, double freq, double gain = 0, double q = 1) {
    // Writes straight into the host's values, past the recording, so setting up a band leaves
    // sends empty and tests can count what the panel itself sent.
    const std::string p = "b" + std::to_string(n) + "_";
    host.values[p + "on"] = 1;
    host.values[p + "type"] = type;
    host.values[p + "freq"] = freq;
    host.values[p + "gain"] = gain;
    host.values[p + "q"] = q;
  }
  // Uses at(), so a misspelt parameter name throws instead of quietly creating a value that
  // nothing reads.
  double& v(const std::string& name) { return host.values.at(name); }
  // Worked out anew from the current rect and range, so a test that changes either still gets
  // matching positions.
  EqAxes axes() const { return eq_axes(eq_layout(rect).graph, state.range); }
  // Where the panel is expected to draw band n's handle. The gain is multiplied by the global
  // scale, so 4 dB at scale 0.5 sits on the +2 dB line; a type without gain sits on the 0 dB line
  // whatever its gain parameter holds.
  ImVec2 handle(int n) {
    const std::string p = "b" + std::to_string(n) + "_";
    const BandType type = BandType::from_f(v(p + "type"));
    const double gain = type.has_gain() ? v(p + "gain") * v("scale") : 0.0;
    return ImVec2(axes().band_x(v(p + "freq")), axes().gain_y(gain));
  }
  // Every value sent under a name, in order.
  std::vector<double> sent(const std::string& name) const {
    // Flattens the batches, so this tells the order of values but not which were sent together.
    // Tests that care about grouping look at host.sends directly.
    std::vector<double> out;
    for (const auto& batch : host.sends)
      for (const auto& [n, value] : batch)
        if (n == name) out.push_back(value);
    return out;
  }
};

// Holds the panel by reference: the panel must outlive the returned function, and changes a test
// makes between frames show in the next one.
harness::Draw drawer(EqPanel& panel) {
  return [&panel](ui::Ui& ui) { panel(ui); };
}

// Both clicks are given at one point before settle draws the panel, so nothing the first click
// causes can move the target between them.
void double_click(harness::Session& s, ImVec2 p, const harness::Draw& draw) {
  s.click(p);
  s.click(p);
  s.settle(draw);
}

TEST(EqGeometry, LayoutTurnsWideAt780AndTheGainAxisNeverTurnsOver) {
  // One point of width separates the two layouts. At 779 the margin is 8 and the inspector 610 -
  // 522 = 88 points high; at 780 the margin is 12 and the inspector 606 - 554 = 52 high. In both
  // the graph ends 8 points above the inspector.
  const EqLayout narrow = eq_layout(ImRect(0, 0, 779, 618));
  EXPECT_TRUE(narrow.narrow);
  EXPECT_EQ(narrow.pad, 8);
  EXPECT_EQ(narrow.graph, ImRect(8, 37, 771, 514));
  EXPECT_EQ(narrow.inspector, ImRect(8, 522, 771, 610));
  const EqLayout wide = eq_layout(ImRect(0, 0, 780, 618));
  EXPECT_FALSE(wide.narrow);
  EXPECT_EQ(wide.header, ImRect(12, 11, 768, 33));
  EXPECT_EQ(wide.graph, ImRect(12, 41, 768, 546));
  EXPECT_EQ(wide.inspector, ImRect(12, 554, 768, 606));

  // The graph runs from 41 to 546, which is 505 points high. Taking off 14 above and 20 below
  // leaves 471, and half of that is 235.5, so 0 dB lies at 290.5 and the bottom of the range at
  // 526.
  const EqAxes a = eq_axes(eq_layout(EDITOR_PANEL).graph, 12);
  EXPECT_EQ(a.half, 235.5f);
  EXPECT_EQ(a.y0, 41 + 14 + 235.5f);  // 0 dB 14 + half below the top
  EXPECT_EQ(a.band_x(16), 12);
  EXPECT_EQ(a.band_x(24000), 1028);
  EXPECT_EQ(a.gain_y(12), a.y0 - a.half);
  EXPECT_EQ(a.gain_y(40), a.y0 - a.half);  // clamped to the range
  // Mapping to a position and back passes through float coordinates, hence the tolerances instead
  // of exact equality.
  EXPECT_NEAR(a.freq_at(a.band_x(1234)), 1234, 1e-3);
  EXPECT_NEAR(a.gain_at(a.gain_y(5), 1), 5, 1e-4);
  // gain_at divides by the scale: a position that reads 5 dB on the axis stands for a band gain of
  // 10 at scale 0.5.
  EXPECT_NEAR(a.gain_at(a.gain_y(5), 0.5), 10, 1e-4);
  EXPECT_EQ(a.gain_at(100, 0.01), 0);  // no gain can be mapped back at scale 0.01 or less

  // A graph shorter than 34 points keeps half at 1 point: finite and upright.
  for (const float h : {34.0f, 20.0f, 0.0f}) {
    // Without the lower limit, a height of 34 would give (34 - 34) / 2 = 0 and leave gain_at a
    // division by zero, and a height of 20 would give -7, putting +6 dB below -6 dB.
    const EqAxes s = eq_axes(ImRect(0, 0, 400, h), 12);
    EXPECT_EQ(s.half, 1) << h;
    // Screen y grows downwards, so the higher gain must have the smaller y.
    EXPECT_LT(s.gain_y(6), s.gain_y(-6)) << h;
    EXPECT_TRUE(std::isfinite(s.gain_at(0, 1))) << h;
  }
}

TEST(EqGeometry, NearestHandlePrefersTheSelectedBand) {
  // Bands beyond the first two stay off with handles at the origin; they must not be found.
  std::array<BandCfg, EQ_BANDS> bands{};
  std::array<ImVec2, EQ_BANDS> handles{};
  bands[0].on = bands[1].on = true;
  handles[0] = ImVec2(100, 100);
  handles[1] = ImVec2(105, 100);
  // 5.5 points from the selected band 1, 4 from band 2: 5.5 - 2 < 4.
  const ImVec2 p(100 + 3.925f, 100 + 3.8533f);
  // The same point is asked twice, with the selection as the sole difference: band 1 wins at 5.5 -
  // 2 = 3.5 against 4, and without a selection the plain distances let band 2 win. The results are
  // indices from 0.
  EXPECT_EQ(nearest_handle(bands, handles, 0, p), 0u);
  EXPECT_EQ(nearest_handle(bands, handles, std::nullopt, p), 1u);
  EXPECT_EQ(nearest_handle(bands, handles, std::nullopt, ImVec2(100, 112)), std::nullopt);  // 12 is too far
  EXPECT_EQ(nearest_handle(bands, handles, std::nullopt, ImVec2(102.5f, 100)), 0u);         // a tie: the earlier
  bands[0].on = false;
  // The point lies exactly on the handle of the selected band 1, yet since that band is off, band
  // 2 is found 5 points away.
  EXPECT_EQ(nearest_handle(bands, handles, 0, ImVec2(100, 100)), 1u);  // bands that are off have no handle
}

TEST(EqBandOps, TypeChangesResetQAcrossFamiliesAndSlopeIntoCuts) {
  struct Case {
    BandType::Kind from, to;
    std::vector<std::pair<std::string, double>> sent;
  };
  // A bell and a notch share a family, so Q is left alone between them; going to a shelf sets
  // 0.7071 and coming back to a bell sets 1. The slope is set to 24 when a band becomes a cut, but
  // a change from one cut to the other keeps the slope it had. Choosing the type the band already
  // has sends nothing.
  const Case cases[] = {
      {BandType::BELL, BandType::NOTCH, {{"b2_type", 5}}},
      {BandType::BELL, BandType::LOW_SHELF, {{"b2_q", 0.7071067811865476}, {"b2_type", 1}}},
      {BandType::LOW_SHELF, BandType::LOW_CUT, {{"b2_slope", 24}, {"b2_type", 3}}},
      {BandType::HIGH_CUT, BandType::LOW_CUT, {{"b2_type", 3}}},
      {BandType::TILT, BandType::BELL, {{"b2_q", 1}, {"b2_type", 0}}},
      {BandType::BELL, BandType::BELL, {}},
  };
  for (const Case& c : cases) {
    EqPanel panel;
    const Fx fx{0, panel.host, nullptr, panel.state, 0, true};
    BandCfg cfg;
    cfg.type = BandType{c.from};
    // Index 1 is the band whose parameters begin with b2_.
    eq_set_type(fx, 1, cfg, BandType{c.to});
    std::vector<std::pair<std::string, double>> got;
    // Batches are joined before comparing, so this checks which values go out and in what order,
    // not how they are grouped.
    for (const auto& batch : panel.host.sends) got.insert(got.end(), batch.begin(), batch.end());
    EXPECT_EQ(got, c.sent) << int(c.from) << " -> " << int(c.to);
    // Single-step changes carry an empty tag, in contrast to drags, whose batches share a tag that
    // begins with "ui-".
    EXPECT_TRUE(std::all_of(panel.host.tags.begin(), panel.host.tags.end(), [](auto& t) { return t.empty(); }));
  }
}

TEST(EqBandOps, AddRequestsRoundOnTheLadderAndCarryOnlyTheirFields) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    BandType::Kind type;
    double freq, gain;
    const char* args;
  };
  // Frequencies are held between 10 and 30000 Hz and the cases round to three significant digits,
  // as 12345.6 to 12300. Gains are held at -30 from below and round to 0.1, so 0.05 becomes 0.1.
  // The gain of 7 handed over for the cut and the notch is dropped: a cut carries a slope in its
  // place, a notch neither. NaN is written as null.
  const Case cases[] = {
      {BandType::BELL, 12345.6, 5.04, R"({"target":"plugin","plugin":"id","freq":12300.0,"type":"bell","gain":5.0})"},
      {BandType::BELL, 1234.5, -40, R"({"target":"plugin","plugin":"id","freq":1230.0,"type":"bell","gain":-30.0})"},
      {BandType::TILT, 54.06, 0.05, R"({"target":"plugin","plugin":"id","freq":54.1,"type":"tilt","gain":0.1})"},
      {BandType::LOW_CUT, 5, 7, R"({"target":"plugin","plugin":"id","freq":10.0,"type":"low_cut","slope":24})"},
      {BandType::NOTCH, 99999, 7, R"({"target":"plugin","plugin":"id","freq":30000.0,"type":"notch"})"},
      {BandType::LOW_SHELF, nan, nan,
       R"({"target":"plugin","plugin":"id","freq":null,"type":"low_shelf","gain":null})"},
  };
  // Compares the serialized text, so the order of the keys and the difference between 5.0 and 24
  // as number forms are part of what is checked.
  for (const Case& c : cases)
    EXPECT_EQ(eq_band_args("plugin", "id", BandType{c.type}, c.freq, c.gain).dump(), c.args) << c.freq;
}

TEST(EqBandOps, RemovingABandTurnsItOffAndEndsOnlyItsOwnListen) {
  // Index 2 is band 3. With solo_band at 3 the removed band is the one being listened to and the
  // solo ends; at 2 the solo belongs to another band and must stay.
  for (const double solo : {3.0, 2.0}) {
    EqPanel panel;
    panel.v("solo_band") = solo;
    panel.state.selected = 2;
    const Fx fx{0, panel.host, nullptr, panel.state, 0, true};
    eq_remove_band(fx, 2);
    ASSERT_EQ(panel.host.sends.size(), 1u);
    // Bypass and dynamic range are cleared along with the switch, so the slot carries neither over
    // when it is next turned on. One batch holds all of it.
    std::vector<std::pair<std::string, double>> want{{"b3_bypass", 0}, {"b3_dyn_range", 0}, {"b3_on", 0}};
    if (solo == 3) want.emplace_back("solo_band", 0);
    EXPECT_EQ(panel.host.sends[0], want) << solo;
    EXPECT_FALSE(panel.state.selected.has_value());
  }
}

TEST(EqBandOps, DeleteKeyActsOnlyRightAfterTheGraphWasUsed) {
  struct Case {
    std::optional<size_t> selected;
    double age;
    const char* kind;
    bool removed;
  };
  const Case cases[] = {
      {4, 0.2, "eq", true},
      {4, 0.25, "eq", true},
      {4, 0.3, "eq", false},   // the pointer left the graph 0.3 s ago
      {4, 0.1, "EQ", false},   // kinds compare byte for byte
      {{}, 0.1, "eq", false},  // nothing selected
  };
  for (const Case& c : cases) {
    FakeHost host("eq");
    FxUi view;
    view.selected = c.selected;
    // The age is the time passed in less this stamp. 10.25 and 10 are exact in binary, so the case
    // at 0.25 tests the limit itself, which still counts as recent, without rounding error.
    view.stamp = 10;
    model::Plugin snapshot;
    snapshot.kind = c.kind;
    EXPECT_EQ(eq_delete_selected(host, view, "plugin", snapshot, true, nullptr, 0, 10 + c.age), c.removed) << c.age;
    // A refused delete must send nothing at all, while an accepted one is a single batch.
    EXPECT_EQ(host.sends.size(), c.removed ? 1u : 0u);
    if (c.removed) {
      EXPECT_FALSE(view.selected.has_value());
    }
  }
}

TEST(EqPanel, RepliesSelectBandsOneToTwentyFourAndShowErrors) {
  harness::Session s(EDITOR_PANEL.GetSize());
  EqPanel panel;
  const auto draw = drawer(panel);
  // All 24 bands are on, so that no case can lose its selection for pointing at a band that is
  // off.
  for (int n = 1; n <= 24; ++n) panel.band(n, BandType::BELL, 100.0 * n);
  struct Case {
    host::Reply reply;
    // The index from 0 that should be selected afterwards: a reply of band 3 selects 2.
    std::optional<size_t> selected;
  };
  const Case cases[] = {
      {json::Value{{"band", 3}, {"prefix", "b3"}}, 2},
      {json::Value{{"band", 24}}, 23},
      {json::Value{{"band", 0}}, std::nullopt},  // never index -1
      {json::Value{{"band", 25}}, std::nullopt},
      {json::Value{{"band", 2.5}}, std::nullopt},
      {json::Value{{"band", "3"}}, std::nullopt},
      {json::Value{{"prefix", "b3"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Starting from 7, a value no case expects, tells a cleared selection from one left alone. A
    // reply without a whole band number from 1 to 24 clears it.
    panel.state.selected = 7;
    panel.host.replies.insert_or_assign("eq_band_add", c.reply);
    s.frame(draw);
    EXPECT_EQ(panel.state.selected, c.selected) << c.reply->dump();
  }
  // Errors are kept out of the table because its failure message dereferences the reply. Unlike a
  // malformed reply, an error leaves the selection as it was and puts the text into the status
  // with "error: " in front.
  panel.state.selected = 7;
  panel.host.replies.insert_or_assign(
      "eq_band_add", plenvor::Error{"all 24 EQ bands are in use \xE2\x80\x94 turn one off first (bN_on = 0)"});
  s.frame(draw);
  EXPECT_EQ(panel.state.selected, 7u);
  ASSERT_EQ(panel.host.statuses.size(), 1u);
  EXPECT_EQ(panel.host.statuses[0], "error: all 24 EQ bands are in use \xE2\x80\x94 turn one off first (bN_on = 0)");
}

TEST(EqPanel, ANewPluginIdDropsTheDragAndKeepsOnlyASelectionThatIsOn) {
  harness::Session s(EDITOR_PANEL.GetSize());
  EqPanel panel;
  const auto draw = drawer(panel);
  panel.band(2, BandType::BELL, 500);
  // This frame lets the panel take note of the id "plugin", so that the ids below count as a
  // change.
  s.frame(draw);
  // "Plugin" differs from the first id by case alone and still counts as another plugin. Band 2 is
  // on in the first round, which keeps the selection, and off in the second, which drops it.
  for (const auto& [id, on, kept] : {std::tuple{"Plugin", 1.0, true}, std::tuple{"other", 0.0, false}}) {
    panel.state.selected = 1;
    panel.state.drag = EqDrag{};
    panel.snapshot.id = id;
    panel.v("b2_on") = on;
    s.frame(draw);
    EXPECT_EQ(panel.state.plugin_id, id);
    EXPECT_FALSE(panel.state.drag.has_value()) << id;
    EXPECT_EQ(panel.state.selected.has_value(), kept) << id;
  }
  EXPECT_TRUE(panel.host.sends.empty());  // the dropped drag sent nothing
}

TEST(EqGraph, DoubleClickTypesChangeAtTheirFrequencies) {
  // The two lower limits belong to the type above them: 30 is already a low shelf and 90 a bell.
  // The two upper limits belong to the type below: 9000 is still a bell and 16000 still a high
  // shelf.
  const std::pair<double, BandType::Kind> cases[] = {
      {29.99, BandType::LOW_CUT},  {30, BandType::LOW_SHELF},  {89.99, BandType::LOW_SHELF},
      {90, BandType::BELL},        {9000, BandType::BELL},     {9000.01, BandType::HIGH_SHELF},
      {16000, BandType::HIGH_SHELF}, {16000.01, BandType::HIGH_CUT},
  };
  for (const auto& [freq, type] : cases) EXPECT_EQ(type_at(freq).kind, type) << freq;
}

TEST(EqGraph, DoubleClicksAddTheTypeOfTheirPlace) {
  struct Case {
    double freq;
    const char* type;
  };
  const Case cases[] = {{25, "low_cut"}, {60, "low_shelf"}, {1000, "bell"}, {12000, "high_shelf"}, {20000, "high_cut"}};
  for (const Case& c : cases) {
    harness::Session s(EDITOR_PANEL.GetSize());
    EqPanel panel;
    const auto draw = drawer(panel);
    s.frame(draw);
    const EqAxes a = panel.axes();
    // The GUI sees the pointer on whole points.
    const float x = std::floor(a.band_x(c.freq));
    // Placed off the 0 dB line on purpose: an exact hit could not show that the snapping works.
    double_click(s, ImVec2(x, a.gain_y(0.3)), draw);  // near 0 dB: the gain snaps to 0
    ASSERT_EQ(panel.host.requests.size(), 1u) << c.freq;
    const json::Value& args = panel.host.requests[0].args;
    EXPECT_EQ(panel.host.requests[0].name, "eq_band_add");
    EXPECT_EQ(args.at("type"), c.type);
    EXPECT_EQ(args.at("plugin"), "plugin");
    // The exact expectation starts from the floored x, not from the frequency in the table; the
    // looser check after it allows for the part of a point lost to flooring and for the rounding
    // of the frequency.
    EXPECT_EQ(args.at("freq").get<double>(), ladder_freq(a.freq_at(x))) << c.freq;
    EXPECT_NEAR(args.at("freq").get<double>(), c.freq, c.freq * 0.01) << c.freq;
    const BandType t = *BandType::from_name(c.type);
    // A cut carries a slope and never a gain, a shelf or bell the other way round.
    EXPECT_EQ(args.contains("slope"), t.is_cut());
    if (t.is_cut()) {
      EXPECT_EQ(args.at("slope"), 24);
    }
    if (t.has_gain()) {
      EXPECT_EQ(args.at("gain"), 0.0);
    }
  }
  // Away from the 0 dB line the gain is where the pointer is, over the scale.
  harness::Session s(EDITOR_PANEL.GetSize());
  EqPanel panel;
  // The pointer goes to +4 dB on the axis, which over a scale of 0.5 asks for a band gain of 8.
  panel.v("scale") = 0.5;
  const auto draw = drawer(panel);
  s.frame(draw);
  double_click(s, ImVec2(panel.axes().band_x(2000), panel.axes().gain_y(4)), draw);
  ASSERT_EQ(panel.host.requests.size(), 1u);
  EXPECT_EQ(panel.host.requests[0].args.at("gain"), 8.0);
}

TEST(EqGraph, DoubleClickOnAHandleResetsGainOfGainTypesOnly) {
  for (const auto type : {BandType::BELL, BandType::NOTCH}) {
    harness::Session s(EDITOR_PANEL.GetSize());
    EqPanel panel;
    const auto draw = drawer(panel);
    panel.band(1, type, 1000, 4);
    s.frame(draw);
    double_click(s, panel.handle(1), draw);
    // A double click on a handle acts on that band and must not also add a new one.
    EXPECT_TRUE(panel.host.requests.empty());
    if (type == BandType::BELL) {
      EXPECT_EQ(panel.sent("b1_gain"), std::vector<double>{0});
    } else {
      // The notch holds a gain of 4 that its type doesn't use, and the double click leaves even
      // that parameter untouched.
      EXPECT_TRUE(panel.host.sends.empty());
    }
    EXPECT_EQ(panel.state.selected, 0u);  // the first click selected it
  }
}

TEST(EqGraph, HandleDragsMoveFrequencyGainQAndListen) {
  struct Case {
    const char* name;
    BandType::Kind type;
    ui::Modifiers mods;
    ImVec2 move;
    // Pointer travel and handle travel differ under Shift, which moves the handle a quarter as
    // far: 100 and -40 points become 25 and -10.
    double freq_dx, gain_dy;  // expected handle travel in points, or NaN when not sent
    double q;                 // expected Q, or NaN when not sent
    bool solo;
  };
  // NaN stands for "nothing sent". It is unequal even to itself, so the checks below use isnan and
  // never compare with it.
  const double no = std::numeric_limits<double>::quiet_NaN();
  // Ctrl turns vertical travel into Q, up being higher: 50 points multiply it by e^(50 * 0.012) =
  // e^0.6. It takes precedence over Alt, so holding both changes Q and solos nothing. A cut has no
  // gain to drag and sends its frequency alone.
  const Case cases[] = {
      {"plain", BandType::BELL, {}, ImVec2(100, -40), 100, -40, no, false},
      {"shift", BandType::BELL, {.shift = true}, ImVec2(100, -40), 25, -10, no, false},
      {"ctrl", BandType::BELL, {.ctrl = true}, ImVec2(0, -50), no, no, 1.82, false},
      {"alt", BandType::BELL, {.alt = true}, ImVec2(60, 20), 60, 20, no, true},
      {"ctrl+alt", BandType::BELL, {.ctrl = true, .alt = true}, ImVec2(0, -50), no, no, 1.82, false},
      {"low cut", BandType::LOW_CUT, {}, ImVec2(80, -60), 80, no, no, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Session s(EDITOR_PANEL.GetSize());
    EqPanel panel;
    const auto draw = drawer(panel);
    // A solo of some other band is already set, so the Alt case shows that release writes 0 rather
    // than putting the 5 back.
    panel.v("solo_band") = 5;
    panel.band(1, c.type, 1000, 0, 1);
    s.frame(draw);
    const ImVec2 from = panel.handle(1);
    const EqAxes a = panel.axes();
    // The modifiers are held until the frames after the release have been drawn, so the whole
    // drag, its end included, is seen under them.
    s.modifiers(c.mods);
    s.drag(from, ImVec2(from.x + c.move.x, from.y + c.move.y), 8, draw);
    s.settle(draw);
    s.modifiers({});
    s.settle(draw);
    // A drag may send many values on its way; what counts is the one it ends on.
    const auto last = [&](const char* name) {
      const std::vector<double> v = panel.sent(name);
      return v.empty() ? no : v.back();
    };
    if (std::isnan(c.freq_dx)) {
      EXPECT_TRUE(std::isnan(last("b1_freq")));
    } else {
      // The expected value starts from the handle's own position plus its travel and is then
      // rounded as typed frequencies are on the ladder.
      EXPECT_DOUBLE_EQ(last("b1_freq"), ladder_freq(a.freq_at(from.x + static_cast<float>(c.freq_dx))));
    }
    if (std::isnan(c.gain_dy)) {
      EXPECT_TRUE(std::isnan(last("b1_gain")));
    } else {
      const double g = a.gain_at(from.y + static_cast<float>(c.gain_dy), 1);
      EXPECT_NEAR(last("b1_gain"), std::round(g * 10) / 10, 1e-9);
    }
    if (std::isnan(c.q)) {
      EXPECT_TRUE(std::isnan(last("b1_q")));
    } else {
      EXPECT_DOUBLE_EQ(last("b1_q"), c.q);  // e^0.6 = 1.822 to 0.01
    }
    // An Alt drag solos the band with its first movement and ends the solo at release, whatever it
    // was before; no other drag touches it.
    const std::vector<double> solo = c.solo ? std::vector<double>{1, 0} : std::vector<double>{};
    EXPECT_EQ(panel.sent("solo_band"), solo);
    // One gesture: every batch tagged alike.
    ASSERT_FALSE(panel.host.tags.empty());
    // rfind with position 0 tests for a prefix: it can match at the very start and nowhere else.
    EXPECT_EQ(panel.host.tags.front().rfind("ui-", 0), 0u);
    EXPECT_TRUE(std::all_of(panel.host.tags.begin(), panel.host.tags.end(),
                            [&](const std::string& t) { return t == panel.host.tags.front(); }));
    EXPECT_FALSE(panel.state.drag.has_value());
    EXPECT_EQ(panel.state.selected, 0u);
  }
}

TEST(EqGraph, DynamicRangeMarkDragsTheRangeAndNeverSolos) {
  harness::Session s(EDITOR_PANEL.GetSize());
  EqPanel panel;
  const auto draw = drawer(panel);
  panel.band(1, BandType::BELL, 1000, 2);
  panel.v("b1_dyn_range") = -6;
  panel.state.selected = 0;
  s.frame(draw);
  const EqAxes a = panel.axes();
  // The mark sits at the band's gain plus its dynamic range, here 2 - 6 = -4 dB, straight below
  // the handle.
  const ImVec2 mark(panel.handle(1).x, a.gain_y(2 - 6));
  s.modifiers({.alt = true});
  s.drag(mark, ImVec2(mark.x + 30, mark.y + 40), 6, draw);
  s.modifiers({});
  s.settle(draw);
  // The axis level under the pointer at release. The range is that level less the band's gain of
  // 2. On a 12 dB axis the 40 points are 40 / 235.5 * 12 = 2.04 dB, which takes the range from -6
  // to -8.0.
  const double db = static_cast<double>(a.y0 - (mark.y + 40)) / a.half * a.range;
  ASSERT_FALSE(panel.sent("b1_dyn_range").empty());
  EXPECT_NEAR(panel.sent("b1_dyn_range").back(), std::round((db - 2) * 10) / 10, 1e-9);
  // The drag also goes 30 points sideways with Alt held, so a mark treated like a handle would
  // show here as a frequency or a solo.
  EXPECT_TRUE(panel.sent("b1_freq").empty());
  EXPECT_TRUE(panel.sent("solo_band").empty());
}

TEST(EqGraph, WheelStepsChangeQUnderOneGesturePerHalfSecond) {
  harness::Session s(EDITOR_PANEL.GetSize());
  EqPanel panel;
  const auto draw = drawer(panel);
  panel.band(1, BandType::BELL, 1000, 0, 1);
  // The pointer has to rest on the handle in drawn frames before the wheel turns, so the panel
  // knows which band it is for.
  s.move(panel.handle(1));
  s.settle(draw);
  const double gaps[] = {0, 0.4, 0.6};
  for (const double gap : gaps) {
    // The draw call adds its own 1/60 s, so the notches are about 0.417 and 0.617 s apart, on
    // either side of the half second.
    panel.now += gap;
    // Each notch builds on the value the host took from the last: 1 * 1.35 = 1.35, then 1.82, then
    // 1.82 * 1.35 = 2.46.
    s.wheel(1);
    s.frame(draw);
  }
  // A notch is 50 points: Q times e^0.3 each, rounded to 0.01.
  EXPECT_EQ(panel.sent("b1_q"), (std::vector<double>{1.35, 1.82, 2.46}));
  ASSERT_EQ(panel.host.tags.size(), 3u);
  EXPECT_EQ(panel.host.tags[0], panel.host.tags[1]);  // 0.4 s apart: one gesture
  EXPECT_NE(panel.host.tags[1], panel.host.tags[2]);  // 0.6 s: a new one
  // Q is held between 0.05 and 40: turning further at either end changes nothing.
  EXPECT_DOUBLE_EQ(wheel_q(40, 50), 40);
  EXPECT_DOUBLE_EQ(wheel_q(0.05, -500), 0.05);
}

// Hovers each row of the open context menu until the named entry is under the pointer.
std::optional<ImVec2> menu_entry(harness::Session& s, const harness::Draw& draw, const char* label) {
  ImGuiContext& g = *s.cx().imgui();
  // No popup open is reported like a missing entry, so callers must assert the result when they
  // expect one.
  if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window) return std::nullopt;
  ImGuiWindow* w = g.OpenPopupStack.back().Window;
  // ImGui hashes a label together with the window's id, so this matches an entry submitted
  // directly in the menu under exactly this label.
  const ImGuiID id = w->GetID(label);
  // Steps of 3 points are smaller than a row, so no entry is passed over.
  for (float y = w->Pos.y + 2; y < w->Pos.y + w->Size.y; y += 3) {
    const ImVec2 p(w->Pos.x + 40, y);
    s.move(p);
    // ImGui sets HoveredId while the items are submitted, so each new position needs a drawn frame
    // before it can be read.
    s.frame(draw);
    if (g.HoveredId == id) return p;
  }
  return std::nullopt;
}

TEST(EqMenus, AddMenuRequestsTheChosenTypeAtThePointer) {
  for (const char* choice : {"Bell", "Low Cut"}) {
    harness::Session s(EDITOR_PANEL.GetSize());
    EqPanel panel;
    const auto draw = drawer(panel);
    s.frame(draw);
    const ImVec2 at(panel.axes().band_x(3000), panel.axes().gain_y(5));
    s.move(at);
    s.press(ui::Button::Secondary);
    s.release(ui::Button::Secondary);
    s.settle(draw);
    // The menu opens at the pointer: "Low Cut" is the fourth entry, its row 78 points below the
    // press (the editor test under X clicks it there too).
    const auto entry = std::string(choice) == "Low Cut" ? std::optional(ImVec2(at.x + 40, std::floor(at.y) + 78))
                                                        : menu_entry(s, draw, choice);
    ASSERT_TRUE(entry) << choice;
    s.click(*entry);
    s.settle(draw);
    ASSERT_EQ(panel.host.requests.size(), 1u) << choice;
    const json::Value& args = panel.host.requests[0].args;
    // The request takes the frequency at which the menu was opened. The chosen entry was clicked
    // at least 40 points further right or lower, so using the pointer's later position would fail
    // here.
    EXPECT_EQ(args.at("freq"), 3000.0);
    if (std::string(choice) == "Bell") {
      EXPECT_EQ(args.at("type"), "bell");
      EXPECT_EQ(args.at("gain"), 5.0);  // not snapped to 0 as a double click's would be near the line
      EXPECT_FALSE(args.contains("slope"));
    } else {
      EXPECT_EQ(args.at("type"), "low_cut");
      EXPECT_EQ(args.at("slope"), 24);
      EXPECT_FALSE(args.contains("gain"));
    }
  }
}

TEST(EqMenus, BandMenuOffersItsTypesEntriesAndWrites) {
  struct Case {
    BandType::Kind type;
    double dyn_range, solo;
    const char* choice;
    // The one batch the entry should send; an empty list means that the entry must not be in the
    // menu at all.
    std::vector<std::pair<std::string, double>> sent;
  };
  // Dynamic switches between no range and -6: any range that is set, such as -4, goes to 0.
  // Listening names the band counted from 1 and ends with 0. Bypassing also writes on = 1, so the
  // band stays in the graph instead of vanishing.
  const Case cases[] = {
      {BandType::BELL, 0, 0, "Dynamic", {{"b2_dyn_range", -6}}},
      {BandType::BELL, -4, 0, "Dynamic", {{"b2_dyn_range", 0}}},
      {BandType::NOTCH, 0, 2, "Listen to band", {{"solo_band", 0}}},
      {BandType::NOTCH, 0, 0, "Listen to band", {{"solo_band", 2}}},
      {BandType::NOTCH, 0, 0, "Bypass band", {{"b2_bypass", 1}, {"b2_on", 1}}},
      {BandType::NOTCH, 0, 0, "Dynamic", {}},  // a notch has no dynamics entry
      {BandType::NOTCH, 0, 0, "Slope", {}},    // nor a slope
      {BandType::LOW_CUT, 0, 0, "Delete band", {{"b2_bypass", 0}, {"b2_dyn_range", 0}, {"b2_on", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    harness::Session s(EDITOR_PANEL.GetSize());
    EqPanel panel;
    const auto draw = drawer(panel);
    panel.band(2, c.type, 700, 3);
    panel.v("b2_dyn_range") = c.dyn_range;
    panel.v("solo_band") = c.solo;
    s.frame(draw);
    s.move(panel.handle(2));
    s.press(ui::Button::Secondary);
    s.release(ui::Button::Secondary);
    s.settle(draw);
    // The right click itself selects the band, counted from 0, besides remembering which band the
    // menu is for.
    EXPECT_EQ(panel.state.menu_band, 1u);
    EXPECT_EQ(panel.state.selected, 1u);
    const auto entry = menu_entry(s, draw, c.choice);
    if (c.sent.empty()) {
      EXPECT_FALSE(entry);
      continue;
    }
    ASSERT_TRUE(entry);
    s.click(*entry);
    s.settle(draw);
    // One batch in total also shows that opening the menu and selecting the band sent nothing.
    ASSERT_EQ(panel.host.sends.size(), 1u);
    EXPECT_EQ(panel.host.sends[0], c.sent);
    EXPECT_TRUE(panel.host.tags[0].empty());
  }
}

// Inspector positions in the 1040-point panel: row top 562, controls from 574 to 598.
constexpr float ROW = 586;

TEST(EqInspector, ControlsWriteTheSelectedBand) {
  struct Case {
    const char* name;
    BandType::Kind type;
    double dyn_range, solo, bypass;
    // A point in the panel at 1040 points wide. The controls move with the width and with the
    // band's type, so these positions hold for this layout alone.
    ImVec2 click;
    std::vector<std::pair<std::string, double>> sent;
  };
  // Both bypass cases write on = 1 with the new state. Deleting is tried while the band itself is
  // being listened to, so the same batch must also end the solo.
  const Case cases[] = {
      {"dynamic on", BandType::BELL, 0, 0, 0, ImVec2(642 + 31, ROW), {{"b3_dyn_range", -6}}},
      {"listen", BandType::BELL, 0, 0, 0, ImVec2(965, ROW), {{"solo_band", 3}}},
      {"listen off", BandType::BELL, 0, 3, 0, ImVec2(965, ROW), {{"solo_band", 0}}},
      {"bypass", BandType::BELL, 0, 0, 0, ImVec2(909, ROW), {{"b3_bypass", 1}, {"b3_on", 1}}},
      {"unbypass", BandType::BELL, 0, 0, 1, ImVec2(909, ROW), {{"b3_bypass", 0}, {"b3_on", 1}}},
      {"delete", BandType::BELL, 0, 3, 0, ImVec2(1006, ROW),
       {{"b3_bypass", 0}, {"b3_dyn_range", 0}, {"b3_on", 0}, {"solo_band", 0}}},
      // A low cut shows no GAIN: its SLOPE sits where the gain would, Q after it, then PLACEMENT.
      {"placement L", BandType::LOW_CUT, 0, 0, 0, ImVec2(326 + 106 + 66 + 4 + 45, ROW), {{"b3_place", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Session s(EDITOR_PANEL.GetSize());
    EqPanel panel;
    const auto draw = drawer(panel);
    panel.band(3, c.type, 2000, 3);
    panel.v("b3_dyn_range") = c.dyn_range;
    panel.v("solo_band") = c.solo;
    panel.v("b3_bypass") = c.bypass;
    // The inspector edits the selected band; index 2 is the band set up as b3_ above.
    panel.state.selected = 2;
    s.frame(draw);
    s.click(c.click);
    s.settle(draw);
    ASSERT_EQ(panel.host.sends.size(), 1u);
    EXPECT_EQ(panel.host.sends[0], c.sent);
    EXPECT_TRUE(panel.host.tags[0].empty());
  }
}

TEST(EqInspector, TypingAFrequencySetsIt) {
  harness::Session s(EDITOR_PANEL.GetSize());
  EqPanel panel;
  const auto draw = drawer(panel);
  panel.band(1, BandType::BELL, 1000);
  panel.state.selected = 0;
  s.frame(draw);
  s.click(ImVec2(164 + 40, ROW));  // FREQ, 80 points wide
  s.settle(draw);
  // Ctrl+A must reach the field in a drawn frame before Backspace follows: without the whole text
  // selected, the new digits would join the old ones.
  s.key(ui::Key::A, true);
  s.modifiers({.ctrl = true});
  s.frame(draw);
  s.modifiers({});
  s.key(ui::Key::A, false);
  s.key(ui::Key::Backspace, true);
  s.key(ui::Key::Backspace, false);
  s.type("2.5k");
  s.tap(ui::Key::Enter);
  s.settle(draw);
  // Reads the value back from the host, so it covers both the reading of "2.5k" as 2500 and its
  // sending.
  EXPECT_EQ(panel.v("b1_freq"), 2500);
  EXPECT_EQ(panel.state.selected, 0u);  // Backspace in the field deletes no band
}

// ---- Pictures -------------------------------------------------------------------------------

struct Picture {
  // The session is declared before the target attached to its context. Members are destroyed in
  // reverse order, so the target goes first, while that context still exists.
  harness::Session session{EDITOR_PANEL.GetSize()};
  std::unique_ptr<harness::GlTarget> gl;
  std::string skip;

  explicit Picture(ImVec2 size = EDITOR_PANEL.GetSize()) : session(size) {
    auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
    // A machine without headless OpenGL leaves gl null and the reason in skip. Tests must check gl
    // before calling render or at, which use it without looking.
    if (!opened) {
      skip = opened.error().message;
      return;
    }
    gl = std::move(*opened);
    gl->attach(session.cx());
  }
  void render(EqPanel& panel, const std::string& name) {
    const auto draw = drawer(panel);
    session.move(ImVec2(panel.rect.Max.x - 2, 2));  // nothing hovered
    // Frames are drawn before the one that is kept, so the picture shows the panel after it has
    // settled under the moved pointer.
    session.settle(draw);
    session.frame(draw);
    // The background is magenta, so places the panel leaves unpainted stand out in the saved
    // picture and match none of the expected colours.
    gl->render(session.frame(draw), rgb(255, 0, 255));
    std::filesystem::create_directories(ARTIFACTS);
    EXPECT_TRUE(gl->save_png(ARTIFACTS + "/eq_panel_" + name + ".png").ok());
  }
  // The target has one pixel per point, so a position is simply cut to its pixel: a 0 dB line at
  // 290.5 is read in row 290.
  theme::Rgba at(ImVec2 p) const { return gl->pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }
};

// An EQ processor run on a tone, so that its tap holds spectra and meters.
std::shared_ptr<dsp::FxTap> running_tap(dsp::ProcessorBox& eq) {
  // The caller owns the processor and keeps it for as long as the picture is made; the tap is
  // shared with it.
  eq = dsp::create("eq");
  eq->prepare(48000, 256);
  const dsp::TapReader reader(eq->tap());  // read while it runs, as an open editor reads it
  std::vector<float> left(256), right(256);
  // 40 blocks of 256 frames are 10240 frames, about 0.21 s of sound at 48 kHz.
  for (int b = 0; b < 40; ++b) {
    // The phase counts on across blocks, since restarting it in each would put clicks into the
    // spectrum. At 0.05 radians a sample the tone is about 382 Hz.
    for (int i = 0; i < 256; ++i) left[i] = right[i] = 0.3f * std::sin(0.05f * static_cast<float>(b * 256 + i));
    eq->process(left, right, {});
  }
  return eq->tap();
}

void some_bands(EqPanel& panel) {
  // Between them these bands cover a type with gain, a cut, a shelf and a notch, plus a dynamic
  // range, a placement and a bypass, so one picture shows all of these looks.
  panel.band(1, BandType::BELL, 1000, 6, 1.4);
  panel.band(2, BandType::LOW_CUT, 40);
  panel.band(3, BandType::HIGH_SHELF, 8000, -4);
  panel.band(4, BandType::NOTCH, 3000, 0, 4);
  panel.v("b1_dyn_range") = -6;
  panel.v("b3_place") = 1;
  panel.v("b4_bypass") = 1;
}

TEST(EqPictures, EmptyGraphShowsHintsAndTheFlatSum) {
  for (const float width : {779.0f, 780.0f, 1040.0f}) {
    Picture pic(ImVec2(width, 618));
    if (!pic.gl) GTEST_SKIP() << "no headless OpenGL here: " << pic.skip;
    EqPanel panel;
    panel.rect = ImRect(0, 0, width, 618);
    pic.render(panel, "empty_" + std::to_string(static_cast<int>(width)));
    const EqAxes a = panel.axes();
    SCOPED_TRACE(width);
    // Sum A on the 0 dB row, 14 + half below the graph's top, away from the hint lines.
    EXPECT_EQ(pic.at(ImVec2(a.graph.Min.x + 40, a.y0)), SUM_A);
    EXPECT_EQ(pic.at(ImVec2(a.graph.Max.x - 60, a.y0)), SUM_A);
    // The two hint lines above it: bright text over the centre, dimmer text just above the line.
    int bright = 0, dim = 0;
    // Counts the pixels above a red level in the 160 columns around the centre. Both windows end
    // above the 0 dB row, so the sum curve isn't counted as text.
    for (int x = static_cast<int>(a.graph.GetCenter().x) - 80; x < a.graph.GetCenter().x + 80; ++x) {
      for (int y = static_cast<int>(a.y0 - 30); y < a.y0 - 14; ++y) bright += pic.gl->pixel(x, y).r > 0x70;
      for (int y = static_cast<int>(a.y0 - 11); y < a.y0 - 1; ++y) dim += pic.gl->pixel(x, y).r > 0x40;
    }
    EXPECT_GT(bright, 40);
    EXPECT_GT(dim, 40);
  }
}

TEST(EqPictures, HandlesSitAtTheirBandsInTheirColours) {
  for (const float width : {779.0f, 780.0f}) {
    for (const bool dim : {false, true}) {
      for (const bool tap : {false, true}) {
        Picture pic(ImVec2(width, 618));
        if (!pic.gl) GTEST_SKIP() << "no headless OpenGL here: " << pic.skip;
        EqPanel panel;
        panel.rect = ImRect(0, 0, width, 618);
        panel.snapshot.dim = dim;
        // Declared outside the condition so that the processor is still alive when the picture is
        // rendered.
        dsp::ProcessorBox eq;
        if (tap) panel.view.tap = running_tap(eq);
        some_bands(panel);
        const std::string name = std::to_string(static_cast<int>(width)) + (tap ? "_tap" : "_untapped") +
                                 (dim ? "_dim" : "");
        pic.render(panel, name);
        SCOPED_TRACE(name);
        // The number sits at the centre; a pixel 4 points to the left is the body.
        for (const int n : {1, 2, 3}) {
          const ImVec2 h = panel.handle(n);
          // Dimming replaces the colour of every band by the same grey; otherwise band 1 has the
          // first colour in the table.
          EXPECT_EQ(pic.at(ImVec2(h.x - 4, h.y)), dim ? BAND_GREY : BAND_COLOURS[n - 1]) << n;
        }
        // The bypassed notch is hollow: the graph's fill inside its ring.
        const ImVec2 notch = panel.handle(4);
        EXPECT_EQ(pic.at(ImVec2(notch.x - 4, notch.y)), rgb(0x0D, 0x0E, 0x10));
      }
    }
  }
}

TEST(EqPictures, TwentyFourBandsWithTwoDigitNumbers) {
  Picture pic;
  if (!pic.gl) GTEST_SKIP() << "no headless OpenGL here: " << pic.skip;
  EqPanel panel;
  for (int n = 1; n <= 24; ++n) {
    // The frequencies grow by a factor of 1.3 from 39 Hz to about 16.3 kHz, which spreads 24
    // handles over the graph. The gains run through -2 to 2.
    panel.band(n, n % 2 ? BandType::BELL : BandType::HIGH_CUT, 30 * std::pow(1.3, n), (n % 5) - 2.0, 2);
    panel.v("b" + std::to_string(n) + "_slope") = 96;
  }
  panel.v("b5_place") = 4;
  panel.state.selected = 11;
  pic.render(panel, "24_bands");
  for (const int n : {9, 10, 23}) {
    const ImVec2 h = panel.handle(n);
    // The eight colours repeat: band 9 has the first again, band 10 the second and band 23 the
    // seventh. Two digits are too wide for the spot left of the centre used for single ones.
    EXPECT_EQ(pic.at(ImVec2(h.x, h.y - 5)), BAND_COLOURS[(n - 1) % 8]) << n;  // above the number
  }
  // The inspector shows band 12.
  const EqLayout l = eq_layout(EDITOR_PANEL);
  EXPECT_EQ(pic.at(ImVec2(l.inspector.Min.x + 22 - 7, l.inspector.Min.y + 8 + 22)), BAND_COLOURS[11 % 8]);
}

// The drawn sum curve against scipy's response of the same six bands.
TEST(EqPictures, SumCurveFollowsTheReferenceResponse) {
  Picture pic;
  if (!pic.gl) GTEST_SKIP() << "no headless OpenGL here: " << pic.skip;
  EqPanel panel;
  // The wide axis keeps more of the steep cut flanks inside the graph, where they can be compared.
  panel.state.range = 30;
  panel.band(1, BandType::BELL, 1000, 6, 1.4);
  panel.band(2, BandType::LOW_SHELF, 120, -4, 0.7071067811865476);
  panel.band(3, BandType::HIGH_SHELF, 8000, 3, 0.7071067811865476);
  panel.band(4, BandType::LOW_CUT, 40, 0, 0.7071067811865476);
  panel.band(5, BandType::HIGH_CUT, 15000, 0, 0.7071067811865476);
  panel.band(6, BandType::NOTCH, 3000, 0, 4);
  panel.v("b2_place") = 1;
  panel.v("b4_slope") = 12;
  panel.v("b5_slope") = 96;
  pic.render(panel, "sum_curve");

  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/eq_panel_sum.csv");
  ASSERT_TRUE(in) << "tests/data/eq_panel_sum.csv";
  const EqAxes a = panel.axes();
  // The curve is evaluated once per 2 points: the graph is 1016 points wide, which makes 508
  // columns.
  const int columns = static_cast<int>(std::floor(a.graph.GetWidth() / 2));
  // The reference file lists its rows by column number, so they describe the right frequencies for
  // exactly this count.
  ASSERT_EQ(columns, 508);
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    int column = 0;
    double freq = 0, db = 0;
    char comma;
    // Rows read column, frequency, level; the char swallows the commas between them.
    std::istringstream(line) >> column >> comma >> freq >> comma >> db;
    const float x = a.graph.Min.x + static_cast<float>(column) / columns * a.graph.GetWidth();
    // The level as a height: +6 dB on the 30 dB axis is 6 / 30 * 235.5 = 47.1 points above the 0
    // dB line.
    const double y = a.y0 - db / a.range * a.half;
    // Columns off the graph, at its edges or under a handle cannot show the curve.
    if (y < a.graph.Min.y + 2 || y > a.graph.Max.y - 2 || x < a.graph.Min.x + 2 || x > a.graph.Max.x - 2) continue;
    bool covered = false;
    // Handles are painted over the curve, so columns within 13 points of one are left out.
    for (int n = 1; n <= 6; ++n) covered |= std::fabs(panel.handle(n).x - x) < 13;
    if (covered) continue;
    // The pixel column through x: the nearest pixel of the curve's colour to the expected height.
    const int px = static_cast<int>(std::floor(x));
    // A column in which no pixel has the curve's colour keeps this huge distance and fails the
    // check below.
    double nearest = 1e9;
    for (int row = static_cast<int>(a.graph.Min.y); row < a.graph.Max.y; ++row) {
      const theme::Rgba p = pic.gl->pixel(px, row);
      // Up to 12 steps off in each channel are accepted, for pixels where the curve's colour is
      // slightly mixed with what lies under it.
      const bool curve = std::abs(p.r - SUM_A.r) <= 12 && std::abs(p.g - SUM_A.g) <= 12 && std::abs(p.b - SUM_A.b) <= 12;
      // The centre of a pixel row is half a point below its top edge, hence the 0.5.
      if (curve) nearest = std::min(nearest, std::fabs(row + 0.5 - y));
    }
    EXPECT_LE(nearest, 1.0) << "column " << column << " at " << freq << " Hz, " << db << " dB";
    ++checked;
  }
  // Guards against passing on nothing, should the file be empty or nearly all columns be left out.
  EXPECT_GT(checked, 30);
}

}  // namespace
}  // namespace plenvor::panels::fx
