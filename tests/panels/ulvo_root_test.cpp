// The synthesizer panel's root: header geometry, preset stepping, opening and closing the browser,
// view tabs, the favourite star, what it derives from the state text, the frame-time probe, and
// two panels keeping their own records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "dsp/ulvo/presets/presets.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "ulvo/derived.h"
#include "ulvo/root.h"
#include "ulvo/style/paint.h"
#include "ulvo/style/palette.h"
#include "ulvo/synth/synth_layout.h"

namespace plenvor::panels::ulvo {
namespace {

using test::FakeHost;

// Runs the whole panel against a fake host, and calls its layout, stepping, naming and timing
// helpers directly. The state text in the snapshot is what the panel derives its preset name and
// user tables from; clicks change the panel's own view state or send commands, and a command
// leaves the snapshot as it was. A test that wants another preset shown must therefore set the
// snapshot itself. Replies of the host are planted by hand and taken up in the next frame.
model::Plugin snapshot_with(std::optional<std::string> state) {
  model::Plugin p;
  p.id = "plugin";
  p.kind = "ulvo";
  p.state = std::move(state);
  return p;
}

// State and peaks live here across frames. The salt is mixed into the id before drawing, so that
// two panels in one session get separate widget ids.
struct Panel {
  FakeHost host{"ulvo"};
  UlvoState state;
  Peaks peaks;
  model::Plugin snapshot = snapshot_with(std::nullopt);
  ImRect rect{0, 0, 1040, 618};
  ImGuiID salt = 0;
  void operator()(ui::Ui& ui) {
    ui::Ui area{ui.cx, ui.painter, ui::combine(ui.id, salt)};
    ulvo_panel(host, area, rect, "plugin", snapshot, nullptr, 1.0, peaks, state);
  }
};

// The rows sit on both sides of the limits: narrow means less than 780 across or less than 430
// high, wide means more than 1200 across. Narrow wins, as 2000 x 429 shows. The centre line
// follows from margin and height: 6 + 14 = 20 or 10 + 18 = 28.
TEST(UlvoRoot, HeaderLayoutNarrowAndWide) {
  const struct {
    float w, h;
    bool narrow, wide;
    float m, hh;
  } cases[] = {{779, 900, true, false, 6, 28},   {780, 430, false, false, 10, 36}, {2000, 429, true, false, 6, 28},
               {1200, 618, false, false, 10, 36}, {1201, 618, false, true, 10, 36}};
  for (const auto& c : cases) {
    const HeaderLayout g = header_layout(ImRect(0, 0, c.w, c.h));
    EXPECT_EQ(g.narrow, c.narrow) << c.w << "x" << c.h;
    EXPECT_EQ(g.wide, c.wide) << c.w << "x" << c.h;
    EXPECT_EQ(g.m, c.m);
    EXPECT_EQ(g.B - g.T, c.hh);
    EXPECT_EQ(g.C, c.m + c.hh / 2);
  }
}

// The full SYNTH view only where its wavetable stacks, filter curve, amp envelope and table names
// have room; lower or narrower panels that are not narrow by the header's rule get the compact view.
TEST(UlvoRoot, SynthViewOnlyWhereItsPicturesFit) {
  const struct {
    float w, h;
    bool fits;
  } cases[] = {{1280, 800, true}, {1040, 640, true}, {1280, 600, true}, {1280, 480, false},
               {790, 480, false}, {790, 800, false}, {1280, 540, false}};
  for (const auto& c : cases) {
    const HeaderLayout g = header_layout(ImRect(0, 0, c.w, c.h));
    ASSERT_FALSE(g.narrow);
    // The space below the header with a gap of 12, down to the lower margin: at 1040 x 640 it runs
    // from y 58 to 630.
    const ImRect body(g.L, g.B + 12, g.R, c.h - g.m);
    EXPECT_EQ(synth_fits(body), c.fits) << c.w << "x" << c.h;
    const SynthGrid grid = synth_grid(body);
    const float heights[] = {osc_picture(style::section_inner(grid.osc[0])).GetHeight(),
                             filter_curve_area(style::section_inner(grid.filter)).GetHeight(),
                             amp_graph_area(style::section_inner(grid.amp)).GetHeight()};
    // The minimum sizes are required only where the view is said to fit; a size that does not fit
    // may fail on any one of them.
    if (c.fits) {
      for (const float h : heights) EXPECT_GE(h, MIN_PICTURE_HEIGHT) << c.w << "x" << c.h;
      EXPECT_GE(table_box_rect(grid.osc[2]).GetWidth(), MIN_TABLE_BOX_WIDTH) << c.w << "x" << c.h;
    }
  }
}

// Steps wrap at both ends of the list. A name that is not in it goes to the first preset in either
// direction, and an empty list gives no target.
TEST(UlvoRoot, SteppingWrapsAndStartsFromTheFirstForAnUnlistedPreset) {
  const auto list = dsp::ulvo::presets::all();
  ASSERT_GT(list.size(), 2u);
  const size_t n = list.size();
  EXPECT_EQ(step_target(list, "Init", 1), 0u);
  EXPECT_EQ(step_target(list, "Init", -1), 0u);
  EXPECT_EQ(step_target(list, list[n - 1].name, 1), 0u);
  EXPECT_EQ(step_target(list, list[n - 1].name, -1), n - 2);
  EXPECT_EQ(step_target(list, list[0].name, -1), n - 1);
  EXPECT_EQ(step_target(list, list[1].name, 1), 2u);
  EXPECT_EQ(step_target({}, "Init", 1), std::nullopt);
}

// At 1040 x 618 (not wide): buttons from x 48, the preset box 104..354, the star at 371, the mode
// segment 840..972 and the view tabs 590..820, 57.5 points each; the header's centre line is 28.
constexpr float C = 28;
const ImVec2 PREV(60, C), NEXT(87, C), BOX(200, C), STAR(371, C);
// A point near the middle of tab i, for example x 675.5 for tab 1.
ImVec2 tab(int i) { return ImVec2(590 + 57.5f * static_cast<float>(i) + 28, C); }

TEST(UlvoRoot, SteppingSendsOnePatchPerClick) {
  harness::Session s(ImVec2(1040, 618));
  Panel p;
  const auto list = dsp::ulvo::presets::all();
  p.snapshot = snapshot_with("{\"preset\":\"" + list[0].name + "\"}");
  s.frame(std::ref(p));
  s.click(NEXT);
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.commands.size(), 1u);
  EXPECT_EQ(p.host.commands[0].name, "synth_patch");
  EXPECT_EQ(p.host.commands[0].args, (json::Value{{"track", "plugin"}, {"preset", list[1].name}}));
  // The snapshot still names the first preset, so this steps back from index 0 and wraps to the
  // last one; it does not undo the step before.
  s.click(PREV);
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.commands.size(), 2u);
  EXPECT_EQ(p.host.commands[1].args["preset"], list.back().name);
  EXPECT_EQ(p.state.derived.preset, list[0].name);  // the state text brings the change later
}

TEST(UlvoRoot, PresetBoxOpensAndClosesTheBrowserAndTabsCloseThePicker) {
  harness::Session s(ImVec2(1040, 618));
  Panel p;
  s.frame(std::ref(p));
  s.click(tab(1));
  s.settle(std::ref(p));
  EXPECT_EQ(p.state.view, MOD);
  p.state.picker_open = true;
  s.click(BOX);
  s.settle(std::ref(p));
  EXPECT_EQ(p.state.view, PRESETS);
  EXPECT_EQ(p.state.prev_view, MOD);
  EXPECT_FALSE(p.state.picker_open);
  // Set by hand, as if an audition were sounding and the list had been made. Closing has to send
  // one stop and mark the list as not built, so that the next opening starts it afresh.
  p.state.browser.previewing = true;
  p.state.browser.built = true;
  s.click(BOX);
  s.settle(std::ref(p));
  EXPECT_EQ(p.state.view, MOD);  // back where it came from
  EXPECT_FALSE(p.state.browser.built);
  ASSERT_EQ(p.host.commands.size(), 1u);
  EXPECT_EQ(p.host.commands[0].name, "sound_preview_stop");
  EXPECT_EQ(p.host.commands[0].args, json::Value::object());
  s.click(BOX);
  s.settle(std::ref(p));
  s.click(BOX);
  s.settle(std::ref(p));
  EXPECT_EQ(p.host.commands.size(), 1u);  // no preview sounding: nothing to stop
  p.state.picker_open = true;
  s.click(tab(0));
  s.settle(std::ref(p));
  EXPECT_EQ(p.state.view, SYNTH);
  EXPECT_FALSE(p.state.picker_open);
  // The mode segment sets the parameter.
  s.click(ImVec2(840 + 44 * 2.5f, C));
  s.settle(std::ref(p));
  // The segment is 132 points wide with three entries of 44, so x 950 is the middle of the third,
  // whose value is 2.
  EXPECT_EQ(p.host.values["mode"], 2);
}

TEST(UlvoRoot, StarAsksForFavouritesOnHoverAndMarksThePreset) {
  harness::Session s(ImVec2(1040, 618));
  Panel p;
  p.snapshot = snapshot_with(R"({"preset":"Mine"})");
  s.frame(std::ref(p));
  // Hovering alone sends the request, so the star can show its state before it is clicked.
  s.move(STAR);
  s.settle(std::ref(p));
  ASSERT_EQ(p.host.requests.size(), 1u);
  EXPECT_EQ(p.host.requests[0].key, "ulvo_favs");
  s.click(STAR);
  s.settle(std::ref(p));
  EXPECT_TRUE(p.state.browser.is_fav("Mine"));
  // The list asked for before the click arrives afterwards: the click stands.
  p.host.replies.emplace("ulvo_favs", json::Value{{"items", json::Value::array({json::Value{{"id", "preset:ulvo:Other"}}})}});
  s.frame(std::ref(p));
  // The late reply is merged with the click: the host's entries come first, then the preset marked
  // meanwhile. Replacing the list would lose the star.
  EXPECT_EQ(p.state.browser.favs, (std::vector<std::string>{"Other", "Mine"}));
  // Merging sends nothing again; the one command is the click's.
  ASSERT_EQ(p.host.commands.size(), 1u);
  EXPECT_EQ(p.host.commands[0].args, (json::Value{{"id", "preset:ulvo:Mine"}, {"on", true}}));
  // An audition's failure reaches the status line.
  p.state.browser.audition_busy = true;
  p.host.replies.emplace("ulvo_audition", Error{"That lives in Plenvor"});
  s.frame(std::ref(p));
  // A failure must clear the flag as a success does, because the next audition waits until it is
  // down.
  EXPECT_FALSE(p.state.browser.audition_busy);
  EXPECT_EQ(p.host.statuses, (std::vector<std::string>{"error: That lives in Plenvor"}));
}

TEST(UlvoRoot, DerivedFollowsEveryEditOfTheStateText) {
  Derived d;
  EXPECT_TRUE(refresh_derived(d, snapshot_with(std::nullopt)));
  EXPECT_EQ(d.preset, "Init");
  EXPECT_FALSE(refresh_derived(d, snapshot_with(std::nullopt)));
  // A long text changed only in its middle, at equal length, is seen.
  const std::string pad(2000, 'x');
  const std::string a = R"({"preset":"A","user":[{"name":")" + pad + "a" + pad + R"(","about":"","frames":1,"harm":1,"data":""}]})";
  std::string b = a;
  // The changed character lies inside the long name, so length, beginning and end stay the same
  // and a print taken from those alone would miss the edit.
  b[a.size() / 2] = 'b';
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(state_print(a), state_print(b));
  // An empty text and no text at all are different states and must not share a print.
  EXPECT_NE(state_print(std::string()), state_print(std::nullopt));
  EXPECT_TRUE(refresh_derived(d, snapshot_with(a)));
  EXPECT_EQ(d.preset, "A");
  EXPECT_FALSE(refresh_derived(d, snapshot_with(a)));
  EXPECT_TRUE(refresh_derived(d, snapshot_with(b)));
  EXPECT_FALSE(refresh_derived(d, snapshot_with(b)));
  // Text that cannot be parsed falls back to Init and clears the user tables. It is remembered
  // like any other, so below only the new id causes another refresh.
  EXPECT_TRUE(refresh_derived(d, snapshot_with("not json")));
  EXPECT_EQ(d.preset, "Init");
  EXPECT_FALSE(d.user[0]);
  model::Plugin other = snapshot_with("not json");
  other.id = "another";
  EXPECT_TRUE(refresh_derived(d, other));  // a new identity re-derives too
}

TEST(UlvoRoot, TableNames) {
  UlvoState state;
  EXPECT_FALSE(table_name(state, 0).empty());
  EXPECT_EQ(table_name(state, 160), "User 1");
  // A number far past the user tables stays at the third slot's name instead of counting on to a
  // slot that does not exist.
  EXPECT_EQ(table_name(state, 175), "User 3");
  state.derived.user[1] = dsp::ulvo::recipes::UserTable{"Mine", "", 1, 1, ""};
  EXPECT_EQ(table_name(state, 161), "Mine");
}

TEST(UlvoRoot, TimingLineHoldsTheStatisticsOf240Frames) {
  std::vector<float> times;
  for (int i = 240; i >= 1; --i) times.push_back(static_cast<float>(i));  // 1..240 ms, in reverse
  // The times are sorted first, as the reversed input shows. The mean is 241 / 2 = 120.5; of the
  // 240 sorted values the median is the upper of the two middle ones, index 120, and p95 is index
  // 240 * 0.95 = 228, which holds 229.
  EXPECT_EQ(PanelTiming::line(times, 3, 9),
            "ulvo panel: 240 frames  mean 120.500 ms  median 121.000 ms  p95 229.000 ms  max 240.000 ms  "
            "(layers built 3 reused 9)\n");
  setenv("PLENVOR_ULVO_TIMING", "", 1);
  PanelTiming timing;
  style::Layers layers;
  testing::internal::CaptureStdout();
  // 485 frames fill two batches of 240; each prints one line and empties the samples, which leaves
  // five.
  for (int i = 0; i < 2 * 240 + 5; ++i) timing.record(true, layers, 1.0f);
  const std::string out = testing::internal::GetCapturedStdout();
  unsetenv("PLENVOR_ULVO_TIMING");
  EXPECT_EQ(timing.enabled, 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  EXPECT_EQ(timing.samples.size(), 5u);
  // A fresh object is needed here, made after the variable is gone, to see the probe switched off.
  PanelTiming off;
  off.record(true, layers, 1.0f);
  EXPECT_EQ(off.enabled, 0);
  EXPECT_TRUE(off.samples.empty());
}

// Both panels are drawn in the same frame, the second 618 points lower. The click falls on the
// upper preset box, so a shared id or a shared state would show as a change in the lower panel.
TEST(UlvoRoot, TwoPanelsKeepTheirOwnViewsAndPresetBoxes) {
  harness::Session s(ImVec2(1040, 1236));
  Panel a, b;
  b.rect = ImRect(0, 618, 1040, 1236);
  b.salt = 1;
  a.snapshot = snapshot_with(R"({"preset":"First"})");
  b.snapshot = snapshot_with(R"({"preset":"Second"})");
  const auto both = [&](ui::Ui& ui) {
    a(ui);
    b(ui);
  };
  s.frame(both);
  s.click(BOX);
  s.settle(both);
  EXPECT_EQ(a.state.view, PRESETS);
  EXPECT_EQ(b.state.view, SYNTH);
  EXPECT_EQ(a.state.derived.preset, "First");
  EXPECT_EQ(b.state.derived.preset, "Second");
}

TEST(UlvoRoot, PictureShowsTheGroundAccentAndMeters) {
  // One size on each side of the narrow limit of 780, so both header forms are drawn.
  for (const ImVec2 size : {ImVec2(1040, 618), ImVec2(760, 458)}) {
    harness::Session s(size);
    auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
    // A machine that cannot open a GL target skips the test instead of failing it.
    if (!opened) GTEST_SKIP() << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    Panel p;
    p.rect = ImRect(ImVec2(0, 0), size);
    p.peaks = {0.6f, 0.2f};
    // The magenta behind the panel is none of the colours expected below, so a spot the panel
    // leaves unpainted fails the checks.
    gl.render(s.frame(std::ref(p)), theme::rgb(255, 0, 255));
    std::filesystem::create_directories(PLENVOR_ARTIFACTS);
    EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/ulvo_root_" + std::to_string(int(size.x)) + ".png").ok());
    const HeaderLayout g = header_layout(p.rect);
    EXPECT_EQ(gl.pixel(1, 1), style::GROUND_TOP) << size.x;
    EXPECT_EQ(gl.pixel(1, static_cast<int>(size.y) - 1), style::GROUND_BOTTOM) << size.x;
    // Left meter above -48 dBFS at 0.6 x 0.9: pale; the right one in the accent.
    EXPECT_EQ(gl.pixel(static_cast<int>(g.R) - 40, static_cast<int>(g.C) - 6), style::PALE) << size.x;
    EXPECT_EQ(gl.pixel(static_cast<int>(g.R) - 40, static_cast<int>(g.C) + 4), style::ACCENT) << size.x;
    // The right peak, 0.2 x 0.9 = 0.18, does not fill its meter to the end, so the last point
    // shows the empty well.
    EXPECT_EQ(gl.pixel(static_cast<int>(g.R) - 1, static_cast<int>(g.C) + 4), style::WELL) << size.x;
  }
}

}  // namespace
}  // namespace plenvor::panels::ulvo
