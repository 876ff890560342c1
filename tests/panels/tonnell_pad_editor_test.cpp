// The drum-kit panel's pad editor through a recording host on a generated kit: knob drags send
// their values with one gesture (whole semitones, tenths with Shift), a double-click returns a
// field to the kit's value only when it differs, the buttons audition and pick files (a pick is
// assigned, a cancelled one changes nothing), the choke choice offers every group, the sample
// view's span, ruler and hit cells, and the pad EQ's curve against an independent reference
// and its packed handle drags.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "harness/gui_session.h"
#include "kit/buttons.h"
#include "panels/fake_host.h"
#include "panels/tonnell_kits.h"
#include "support/golden.h"
#include "tonnell/editor.h"
#include "tonnell/eq_graph.h"
#include "tonnell/panel.h"
#include "tonnell/sample_view.h"

namespace plenvor::panels::tonnell {
namespace {

using test::FakeHost;
namespace st = dsp::tonnell::state;

const ImVec2 SIZE(1280, 778);

// Drives the whole panel, not the editor alone, with a host that records what it is sent. A test
// finds its targets through the layout functions, feeds the session mouse input and then reads
// host.commands. Nothing here writes a sent value back into `state`, so each new drag starts from
// the last applied values. A test that wants the panel to see a change must edit `state` and call
// apply().
struct Editor {
  FakeHost host{"tonnell"};
  TonnellState ts;
  model::Plugin plugin;
  harness::Session s{SIZE};
  ImRect rect{ImVec2(0, 0), SIZE};
  double now = 100;
  st::State state;

  Editor(const std::filesystem::path& dir, const std::string& id) {
    plugin.kind = "tonnell";
    state.kit = dir.string();
    state.kit_id = id;
    // The first view is derived here, so a test can click at once. A failed ASSERT in apply()
    // returns from apply() only; the constructor and the test still run on.
    apply();
  }
  void operator()(ui::Ui& ui) {
    // The panel's time comes from this counter at 60 frames a second, not from the wall clock.
    // Waiting without drawing frames moves nothing forward.
    now += 1.0 / 60;
    panel(Frame{host, ui, "plugin", now, 48000, nullptr}, rect, plugin, ts);
  }
  std::function<void(ui::Ui&)> draw() {
    // The returned function holds `this`, so it must not be used after the Editor is gone.
    return [this](ui::Ui& ui) { (*this)(ui); };
  }
  // Puts the state into the snapshot and waits for the panel's view of it.
  void apply() {
    plugin.state = state.encode();
    // A time far in the past makes a new derivation due on the next frame.
    ts.derived.time = -1e300;
    // The wait is up to 2000 frames with a millisecond of real sleep after each, because the
    // derivation may still be running when a frame returns.
    for (int i = 0; i < 2000; ++i) {
      s.frame(draw());
      // A view that has arrived may still be that of the former state, so the loop also compares
      // the state the view was made from.
      if (ts.derived.arrived && !ts.derived.running && ts.derived.view->plugin_state == state) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ts.derived.view->plugin_state == state);
    s.frame(draw());
  }
  // The 1 is the number of mics and has to match the kit: TonnellKits::kit() makes one mic unless
  // told otherwise.
  ImRect card() const { return layout_of(rect, 1).right; }
  ImVec2 knob(size_t field) const { return knob_centre(editor_layout(card()), card(), field, false).value(); }
  // Returns copies in the order sent, so a result stays usable after host.commands is cleared.
  std::vector<FakeHost::Request> sent(std::string_view name) const {
    std::vector<FakeHost::Request> out;
    for (const auto& c : host.commands)
      if (c.name == name) out.push_back(c);
    return out;
  }
  // The header button `n` places from the right (Play is 0).
  ImVec2 button(const std::vector<std::string>& labels, size_t n) {
    // Walks left from the card's right edge, past each earlier button's label width plus 24
    // points, and lands 4 points inside button `n`. The labels must therefore be listed from right
    // to left, and only the first `n` are measured; the label of the button itself is not read.
    float x = card().Max.x;
    for (size_t i = 0; i < n; ++i) x -= kit::text_width(s.cx(), labels[i], 11) + 18 + 6;
    return ImVec2(x - 4, card().Min.y + 12);
  }
};

TEST(TonnellPadEditor, KnobDragsSendTheirValuesUnderOneGesture) {
  test::TonnellKits kits;
  Editor e(kits.kit("oak", 4), "oak");
  // A negative dy is an upward drag and raises the value. With Shift, 38 / 1000 of 48 st is 1.824,
  // sent as 1.8. Cents move 19 / 190 of a range of 200, which is 20, and pan 38 / 190 of a range
  // of 2, which is 0.4.
  struct Case {
    size_t field;
    float dy;
    bool shift;
    double last;
  };
  // Positions move by the travel / 190 points (/ 1000 with Shift): tune 0.2 of 48 st is 9.6, sent as 10.
  const Case cases[] = {{st::TUNE_ST, -38, false, 10}, {st::TUNE_ST, -38, true, 1.8},
                        {st::CENTS, -19, false, 20},   {st::PAN, -38, false, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(st::PAD_FIELDS[c.field].name);
    e.host.commands.clear();
    e.s.modifiers(ui::Modifiers{c.shift});
    const ImVec2 at = e.knob(c.field);
    e.s.drag(at, ImVec2(at.x, at.y + c.dy), 12, e.draw());
    e.s.settle(e.draw());
    // Shift is let go before the next case, which sets its own modifiers.
    e.s.modifiers(ui::Modifiers{});
    const auto sets = e.sent("tonnell_pad_set");
    // At least one live value must go out before the final one, or the shared gesture below would
    // prove nothing.
    ASSERT_GE(sets.size(), 2u);
    const std::string name(st::PAD_FIELDS[c.field].name);
    for (const auto& cmd : sets) {
      EXPECT_EQ(cmd.args["gesture"], sets[0].args["gesture"]);
      // No pad was clicked: the editor opens on the kit's first pad, note 36.
      EXPECT_EQ(cmd.args["pad"], 36);
      ASSERT_TRUE(cmd.args["set"].contains(name));
      const double v = cmd.args["set"][name].get<double>();
      // The factor that makes a correctly rounded value whole: 1.8 * 10 is 18. For pan it is 0,
      // which turns both sides of the check below into 0 and lets any value pass.
      const double steps = c.field == st::PAN ? 0 : c.shift ? 10 : 1;  // pan moves continuously
      EXPECT_NEAR(v * steps, std::round(v * steps), 1e-9) << v;
    }
    EXPECT_NEAR(sets.back().args["set"][name].get<double>(), c.last, 1e-9);
  }
}

TEST(TonnellPadEditor, DoubleClickReturnsAFieldToTheKitsValueOnlyWhenItDiffers) {
  test::TonnellKits kits;
  Editor e(kits.kit("oak", 4), "oak");
  // The generated kit leaves the tuning at 0, so 3 makes this field differ while pan stays at the
  // kit's value. Both get the same double-click.
  e.state.pads[36]["tune_st"] = 3;
  e.apply();
  for (const size_t field : {st::TUNE_ST, st::PAN}) {
    const ImVec2 at = e.knob(field);
    e.s.click(at);
    e.s.click(at);
    e.s.settle(e.draw());
  }
  const auto sets = e.sent("tonnell_pad_set");
  // One command for two double-clicks: the tuning goes back to 0 and pan sends nothing.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].args["set"], json::Value({{"tune_st", 0.0}}));
  EXPECT_FALSE(sets[0].args.contains("gesture"));
}

TEST(TonnellPadEditor, PlayAuditionsAndTheFilePicksAssignOrChangeNothing) {
  test::TonnellKits kits;
  Editor e(kits.kit("oak", 4), "oak");
  const std::vector<std::string> labels{"Play", "Replace sample\u2026", "Add round robin\u2026", "Reset pad"};
  e.s.click(e.button(labels, 0));
  e.s.settle(e.draw());
  ASSERT_EQ(e.sent("tonnell_audition").size(), 1u);
  EXPECT_EQ(e.sent("tonnell_audition")[0].args, json::Value({{"track", "plugin"}, {"pad", 36}, {"velocity", 110}}));
  // The fixture's clock starts at 100, so a time above 99 can only have been stamped by this
  // press.
  EXPECT_GT(e.ts.hit_times[36], 99.0);

  e.s.click(e.button(labels, 1));
  e.s.settle(e.draw());
  ASSERT_EQ(e.host.picks.size(), 1u);
  EXPECT_EQ(e.host.picks[0], "tn_pick_replace | A sample for Pad Name 36 | Audio wav aif aiff flac mp3 ogg m4a");
  // The pad is kept while the file dialog is out, since the answer comes in a later frame.
  EXPECT_EQ(e.ts.pick_pad, 36);
  e.host.replies.emplace("tn_pick_replace", host::Reply{Error{"cancelled"}});
  e.s.frame(e.draw());
  EXPECT_TRUE(e.sent("tonnell_sample_assign").empty());
  // This answer is given without pressing the button again, and it still goes to pad 36.
  e.host.replies.emplace("tn_pick_replace", host::Reply{json::Value("/tmp/new.wav")});
  e.s.frame(e.draw());
  ASSERT_EQ(e.sent("tonnell_sample_assign").size(), 1u);
  EXPECT_EQ(e.sent("tonnell_sample_assign")[0].args,
            json::Value({{"track", "plugin"}, {"pad", 36}, {"file", "/tmp/new.wav"}}));

  e.s.click(e.button(labels, 3));  // Reset pad: no Kit sample button without a sample of the user's
  e.s.settle(e.draw());
  EXPECT_EQ(e.sent("tonnell_pad_set").back().args, json::Value({{"track", "plugin"}, {"pad", 36}, {"reset", true}}));

  // With a sample of the user's on the pad, Kit sample comes before Reset pad and clears the selection.
  dsp::tonnell::kit::Assign own;
  own.note = 36;
  own.file = "/tmp/new.wav";
  e.state.samples.push_back(own);
  e.apply();
  // A selection is set by hand so that the check at the end can see it being cleared.
  e.ts.hit_selection = std::pair<size_t, size_t>{0, 1};
  // Place 3 is now Kit sample instead of Reset pad. The same labels still find it, because only
  // the three buttons to its right are measured and those are unchanged.
  e.s.click(e.button(labels, 3));
  e.s.settle(e.draw());
  EXPECT_EQ(e.sent("tonnell_sample_assign").back().args, json::Value({{"track", "plugin"}, {"pad", 36}, {"remove", true}}));
  EXPECT_FALSE(e.ts.hit_selection);
}

TEST(TonnellPadEditor, ChokeChoicesOfferEveryGroupTheFieldAllows) {
  dsp::tonnell::kit::PadDef pad;
  pad.group = "hats";
  const auto options = choke_options(std::nullopt);
  // The kit's own choice, None and 16 groups make 18, so group n stands at index n + 1: Group 12
  // is option 13.
  ASSERT_EQ(options.size(), 18u);
  EXPECT_EQ(options[0], "Kit (none)");
  EXPECT_EQ(options[1], "None");
  EXPECT_EQ(options[13], "Group 12");
  EXPECT_EQ(options[17], "Group 16");
  // A choke of 0 in the kit is a real group, shown as 100; a kit without a choke has no value at
  // all.
  EXPECT_EQ(choke_options(0)[0], "Kit (100)");
  EXPECT_EQ(choke_options(3)[0], "Kit (3)");
  // `kit` is the choke in the kit's file and `choke` the pad's setting: -1 follows the kit, 0
  // turns choking off and a higher number replaces the kit's group. With 3 in the kit, a setting
  // of 0 leaves the caption at HATS and 12 shows CHOKE 12.
  struct Case {
    std::optional<int64_t> kit;
    double choke;
    size_t option;
    std::string caption;
  };
  const Case cases[] = {{std::nullopt, -1, 0, "HATS"}, {0, -1, 0, "HATS  \u00B7  CHOKE 100"}, {3, 0, 1, "HATS"},
                        {3, 12, 13, "HATS  \u00B7  CHOKE 12"}, {std::nullopt, 16, 17, "HATS  \u00B7  CHOKE 16"}};
  for (const Case& c : cases) {
    pad.choke = c.kit;
    EXPECT_EQ(choke_option(c.choke), c.option) << c.choke;
    EXPECT_EQ(group_caption(pad, c.choke), c.caption) << c.choke;
  }
}

TEST(TonnellSampleView, SpanRulerAndEnvelopeFollowThePadsValues) {
  st::PadValues v = st::pad_defaults();
  SampleSpan s = sample_span(v, 1.0, 400);  // decay off: the whole sample
  EXPECT_EQ(s.count, 400u);
  EXPECT_DOUBLE_EQ(s.shown, 1.0);
  v[st::DECAY_MS] = 50;
  v[st::ATTACK_MS] = 10;
  v[st::START_MS] = 100;
  s = sample_span(v, 1.0, 400);
  // Start, attack, and a tail of 1.15 times the 50 ms decay: 0.1 + 0.01 + 0.0575 = 0.1675 s.
  EXPECT_NEAR(s.end, 0.1 + 0.01 + 0.0575, 1e-12);
  EXPECT_EQ(s.count, 67u);  // ceil(0.1675 * 400)
  v[st::TUNE_ST] = 12;
  const SampleSpan up = sample_span(v, 1.0, 400);
  // An octave up reads the sample twice as fast, so the same 67.5 ms of sound uses 135 ms of it.
  EXPECT_NEAR(up.end - up.start, 2 * (s.end - s.start), 1e-12);
  EXPECT_EQ(sounding_text(s), "67.5 ms");
  EXPECT_EQ(sounding_text(up), "67.5 ms");  // twice the sample at twice the speed
  v = st::pad_defaults();
  v[st::DECAY_MS] = 10;
  // 1.15 times 10 ms would need only 5 of the 400 points; the floor of 5 % gives 20.
  EXPECT_EQ(sample_span(v, 1.0, 400).count, 20u);  // never under 5 % of the sample
  // The envelope: silent before the start, the attack's ramp, 60 dB down one decay after the hold.
  v = st::pad_defaults();
  v[st::ATTACK_MS] = 100;
  v[st::DECAY_MS] = 200;
  s = sample_span(v, 2.0, 200);
  // envelope_at() takes a fraction of the shown span, so times in seconds are scaled by this. 0.05
  // s is halfway up the 100 ms attack, and 0.3 s is the attack plus the whole 200 ms decay.
  const double per_second = 1 / s.shown;
  EXPECT_NEAR(envelope_at(s, 0.05 * per_second), 0.5, 1e-9);
  EXPECT_NEAR(20 * std::log10(envelope_at(s, 0.3 * per_second)), -60, 0.01);
  const std::pair<double, std::string> ticks[] = {{0.3, "50 ms"}, {12, "2 s"}, {0.05, "10 ms"}, {100, "5 s"}};
  // Passing the step as the time too gives the label of the first tick after zero. The first three
  // spans are divided into 5 or 6 steps, while 100 s gets 20 steps of 5 s.
  for (const auto& [shown, first] : ticks) EXPECT_EQ(tick_label(ruler_step(shown), ruler_step(shown)), first) << shown;
}

TEST(TonnellSampleView, HitCellsAuditionAtTheirLayersTopVelocityWithTheirHit) {
  test::TonnellKits kits;
  Editor e(kits.kit("oak", 4), "oak");
  const EditorLayout l = editor_layout(e.card());
  // Velocities 1 to 127 span the strip in 126 steps, so the clicks below fall near velocities 33
  // and 101, one in each layer.
  const float left = l.strip.Min.x + 8, width = l.strip.GetWidth() - 16;
  const float top = l.strip.Min.y + 26, bottom = l.strip.Max.y - 18;
  // Pad 36: layer 1 is velocity 1-63 with two hits, layer 2 is 64-127 with one.
  e.s.click(ImVec2(left + 32.0f / 126 * width, bottom - 2));
  e.s.click(ImVec2(left + 100.0f / 126 * width, top + 4));
  e.s.settle(e.draw());
  const auto auditions = e.sent("tonnell_audition");
  ASSERT_EQ(auditions.size(), 2u);
  // The layer's top velocity is sent, 63, not the one under the pointer. Hits are stacked
  // downward, so the click near the bottom is hit 2.
  EXPECT_EQ(auditions[0].args, json::Value({{"track", "plugin"}, {"pad", 36}, {"velocity", 63}, {"hit", 2}}));
  EXPECT_EQ(auditions[1].args, json::Value({{"track", "plugin"}, {"pad", 36}, {"velocity", 127}, {"hit", 1}}));
  // The selection counts from 0 where the command counts hits from 1: this is layer 2, hit 1, from
  // the last click.
  EXPECT_EQ(e.ts.hit_selection, (std::pair<size_t, size_t>{1, 0}));
}

TEST(TonnellPadEq, TheDrawnCurveFollowsAnIndependentSumOfTheBands) {
  const auto rows = plenvor::test::golden_rows("tonnell_eq_graph.csv");
  // Each row holds the case, the point's index, its frequency and the gain in dB there. The curve
  // has a point every 2 points of width, both ends included: 244 / 2 + 1 = 123.
  ASSERT_EQ(rows.size(), 3u * 123);
  const ImRect rect(10, 20, 254, 140);  // 244 wide: 123 points
  std::vector<st::PadValues> cases(3, st::pad_defaults());
  cases[0][st::EQ_MID1_HZ] = 400, cases[0][st::EQ_MID1_DB] = 12, cases[0][st::EQ_MID1_Q] = 1;
  // Two boosts of 18 dB close together, so that their sum goes beyond the graph's range.
  cases[1][st::EQ_LOW_HZ] = 100, cases[1][st::EQ_LOW_DB] = 18, cases[1][st::EQ_MID1_HZ] = 150,
  cases[1][st::EQ_MID1_DB] = 18, cases[1][st::EQ_MID1_Q] = 1;
  cases[2][st::EQ_LOW_HZ] = 80, cases[2][st::EQ_LOW_DB] = -6, cases[2][st::EQ_MID1_HZ] = 500,
  cases[2][st::EQ_MID1_DB] = 4, cases[2][st::EQ_MID1_Q] = 2, cases[2][st::EQ_MID2_HZ] = 3000,
  cases[2][st::EQ_MID2_DB] = -8, cases[2][st::EQ_MID2_Q] = 0.5, cases[2][st::EQ_HIGH_HZ] = 9000,
  cases[2][st::EQ_HIGH_DB] = 6;
  float top = 1e9f;
  for (size_t c = 0; c < 3; ++c) {
    const std::vector<ImVec2> curve = eq_curve(rect, cases[c]);
    ASSERT_EQ(curve.size(), 123u);
    for (const auto& row : rows) {
      if (static_cast<size_t>(row[0]) != c) continue;
      const size_t i = static_cast<size_t>(row[1]);
      EXPECT_NEAR(kit::FreqAxis(eq_axis(rect)).freq_at(curve[i].x), row[2], row[2] * 1e-4) << c << " " << i;
      EXPECT_NEAR(curve[i].y, eq_y(rect, row[3]), 1.0) << c << " " << i;
      // Screen y grows downward, so the smallest y is the highest point of the curve.
      if (c == 1) top = std::min(top, curve[i].y);
    }
  }
  EXPECT_FLOAT_EQ(top, eq_y(rect, 18));  // clipped at the top
  for (const ImVec2& p : eq_curve(rect, st::pad_defaults())) EXPECT_EQ(p.y, eq_y(rect, 0));
}

TEST(TonnellPadEq, AHandleDragSendsWholeHertzAndTenthsOfADecibelAQuarterAsFarWithShift) {
  test::TonnellKits kits;
  Editor e(kits.kit("oak", 4), "oak");
  const ImRect g = editor_layout(e.card()).eq;
  const kit::FreqAxis axis = eq_axis(g);
  // The first mid band's handle rests at its defaults, 400 Hz and 0 dB.
  const ImVec2 bell(axis.x_of(400), eq_y(g, 0));
  // Checks that all the sets share one gesture, so the commands must be cleared between drags.
  const auto last = [&] {
    const auto sets = e.sent("tonnell_pad_set");
    EXPECT_FALSE(sets.empty());
    for (const auto& c : sets) EXPECT_EQ(c.args["gesture"], sets.front().args["gesture"]);
    return sets.back().args["set"];
  };
  e.s.drag(bell, ImVec2(bell.x + 40, bell.y - 20), 10, e.draw());
  e.s.settle(e.draw());
  const json::Value full = last();
  const double hz = full["eq_mid1_hz"].get<double>(), db = full["eq_mid1_db"].get<double>();
  EXPECT_EQ(hz, std::round(axis.freq_at(axis.x_of(400) + 40)));
  // 18 dB lie half the graph's height less 6 points above the middle. In a graph 120 high that is
  // 54 points, so 20 points give 6.67, sent as 6.7.
  EXPECT_EQ(db, std::round(20.0 / (g.GetHeight() / 2 - 6) * 18 * 10) / 10);
  EXPECT_EQ(db * 10, std::round(db * 10));
  e.host.commands.clear();
  e.s.modifiers(ui::Modifiers{true});
  // Starts from the same handle position, since the first drag's values were never applied to the
  // state. With Shift the 40 and 20 points count as 10 and 5.
  e.s.drag(bell, ImVec2(bell.x + 40, bell.y - 20), 10, e.draw());
  e.s.settle(e.draw());
  e.s.modifiers(ui::Modifiers{});
  const json::Value fine = last();
  EXPECT_EQ(fine["eq_mid1_hz"].get<double>(), std::round(axis.freq_at(axis.x_of(400) + 10)));
  EXPECT_NEAR(fine["eq_mid1_db"].get<double>(), std::round(5.0 / (g.GetHeight() / 2 - 6) * 18 * 10) / 10, 1e-9);
  // A drag that returns to its start after live values went out still ends on the start's packed value.
  e.host.commands.clear();
  e.s.move(bell);
  e.s.press();
  for (const ImVec2 to : {ImVec2(bell.x + 20, bell.y - 10), ImVec2(bell.x + 40, bell.y - 20), bell}) {
    e.s.move(to);
    for (int i = 0; i < 4; ++i) e.s.frame(e.draw());
  }
  e.s.release();
  e.s.settle(e.draw());
  ASSERT_GE(e.sent("tonnell_pad_set").size(), 2u);
  EXPECT_EQ(last(), json::Value({{"eq_mid1_hz", 400.0}, {"eq_mid1_db", 0.0}}));
  // Packing keeps whole hertz and the gain exactly.
  EXPECT_EQ(eq_unpack(eq_pack(18000, -18)), (std::pair<double, double>{18000, -18}));
  EXPECT_EQ(eq_unpack(eq_pack(30, 3.04)).first, 30);
  // 3.04 is not a whole tenth, so packing itself does not round; the tenths seen above come from
  // the drag.
  EXPECT_NEAR(eq_unpack(eq_pack(30, 3.04)).second, 3.04, 1e-9);
}

}  // namespace
}  // namespace plenvor::panels::tonnell
