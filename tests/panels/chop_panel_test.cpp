// The slicer's panel: its layout and texts, the cut requests with their answers, drops and files
// that wait for a cut in flight, the overview asked for on a worker (and a failure kept), pads
// and bands that pick and audition cuts, flashes taken from the tap, and a picture of the cuts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chop/chop_panel.h"
#include "chop/cutting.h"
#include "chop/mark.h"
#include "chop/slice_view.h"
#include "dsp/chop/tap_slots.h"
#include "dsp/tap.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"

namespace plenvor::panels::chop {
namespace {

using dsp::chop::Slice;
using dsp::chop::State;
using test::FakeHost;
using theme::rgb;

// The editor's default 1280 x 800 less the footer.
const ImRect PANEL(0, 0, 1280, 778);

// A state of `n` cuts a quarter second apart in a two-second recording; odd cuts have a pitch.
std::string cuts_state(size_t n, const std::string& how = "notes") {
  State st;
  st.source = "/rec/take.wav";
  st.from = "take";
  st.how = how;
  for (size_t i = 0; i < n; ++i) {
    Slice s = Slice::of(0.25 * double(i), 0.25 * double(i) + 0.2);
    if (i % 2) s.pitch = 59.5f + static_cast<float>(i);
    st.slices.push_back(s);
  }
  return *State::encode(st);
}

json::Value overview_answer(size_t columns) {
  json::Value v = json::Value::object();
  v["source"] = "/rec/take.wav";
  v["seconds"] = 2.0;
  v["min"] = json::Value::array();
  v["max"] = json::Value::array();
  for (size_t i = 0; i < columns; ++i) {
    v["min"].push_back(-0.5 * ((i / 10) % 2));
    v["max"].push_back(0.5 * ((i / 10) % 2));
  }
  return v;
}

struct ChopPanel {
  FakeHost host{"chop"};
  model::Plugin plugin;
  ChopView view;
  std::shared_ptr<dsp::FxTap> tap;
  ImRect rect = PANEL;
  ChopPanel() {
    plugin.id = "plugin";
    plugin.kind = "chop";
  }
  void operator()(ui::Ui& ui) { panel(host, ui, rect, "plugin", plugin, view, tap.get()); }
  size_t requests(std::string_view key) const {
    return static_cast<size_t>(std::count_if(host.requests.begin(), host.requests.end(),
                                             [&](const auto& r) { return r.key == key; }));
  }
};

TEST(ChopPanel, LayoutIsWideFrom780) {
  const Layout wide = layout_of(ImRect(0, 0, 780, 600));
  EXPECT_TRUE(wide.wide);
  EXPECT_EQ(wide.knob, 40);
  EXPECT_EQ(wide.y0, 584 - 48 - 40 - 44);
  EXPECT_EQ(wide.open, ImRect(764 - 220, 15, 764, 37));
  const Layout narrow = layout_of(ImRect(0, 0, 779, 600));
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.y0, 590 - 30 - 44);
  EXPECT_EQ(narrow.open.GetWidth(), 150);
  // Pads: 42 % of the room above the control row, within 44..120; the box above them.
  const Layout big = layout_of(PANEL);
  const float y1 = big.y0 - 44;
  EXPECT_EQ(big.pads, ImRect(16, y1 - 120, 1264, y1));
  EXPECT_EQ(big.box, ImRect(16, 44, 1264, y1 - 130));
  EXPECT_EQ(big.knob_pitch, 100);
}

TEST(ChopPanel, SummaryNamesTablesAndColumns) {
  EXPECT_EQ(summary(State{}, 0, 0, 60), "Open or drop a recording to cut it into a playable instrument");
  const State st = State::parse(cuts_state(8));
  EXPECT_EQ(summary(st, 0, 1, 60), "8 cuts of take. Pads C2–G2 pick a cut, keys from C4 play cut 2 (sung C#4)");
  EXPECT_EQ(summary(st, 0, 0, 61.5), "8 cuts of take. Pads C2–G2 pick a cut, keys from D4 play cut 1");
  EXPECT_EQ(summary(st, 1, 3, 60), "8 cuts of take, one per key from C2");
  EXPECT_EQ(summary(st, 2, 2, 60), "Cut 3 of take across the whole keyboard");
  EXPECT_EQ(summary(st, 2, 3, 60), "Cut 4 of take (sung D#4) across the whole keyboard");
  for (const auto& [note, name] : std::vector<std::pair<int, std::string>>{
           {60, "C4"}, {36, "C2"}, {0, "C-1"}, {127, "G9"}, {-1, "B-1"}, {61, "C#4"}})
    EXPECT_EQ(note_name(note), name) << note;
  EXPECT_EQ(nearest(59.5), 60);
  EXPECT_EQ(nearest(-0.5), -1);
  EXPECT_EQ(keymap_index(2.6), 2);
  EXPECT_EQ(keymap_index(-1), 0);
  for (const auto& [n, cols] : std::vector<std::pair<size_t, size_t>>{{1, 8}, {8, 8}, {9, 9}, {16, 16}, {17, 12}, {30, 15}, {48, 24}})
    EXPECT_EQ(pad_columns(n), cols) << n;
  EXPECT_EQ(shown_cut_choice("grid"), 2u);
  EXPECT_EQ(shown_cut_choice("transients"), 1u);
  EXPECT_EQ(shown_cut_choice("onsets"), 0u);
  EXPECT_EQ(shown_cut_choice("syllables"), 0u);
}

TEST(ChopPanel, LabelsAnchorTheirRectangles) {
  harness::Session s(PANEL.GetSize());
  ImRect empty, right, centred;
  s.frame([&](ui::Ui& ui) {
    empty = label(ui.cx, ui.painter, {widgets::Align::Start, widgets::Align::Centre}, "", rgb(255, 255, 255),
                  ImVec2(100, 50));
    right = label(ui.cx, ui.painter, {widgets::Align::End, widgets::Align::Start}, "WOBBLE", rgb(255, 255, 255),
                  ImVec2(300, 50));
    centred = label(ui.cx, ui.painter, {widgets::Align::Centre, widgets::Align::End}, "CHOP", rgb(255, 255, 255),
                    ImVec2(300, 50));
  });
  EXPECT_EQ(empty.Min.x, 100);
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_FLOAT_EQ(right.Max.x, 300);
  EXPECT_GT(right.GetWidth(), 30);
  EXPECT_FLOAT_EQ(right.Min.y, 50);
  EXPECT_FLOAT_EQ(centred.GetCenter().x, 300);
  EXPECT_FLOAT_EQ(centred.Max.y, 50);
}

TEST(ChopCutting, FilesDropsAndTheirAnswers) {
  EXPECT_EQ(cutting_text("/a/b/Take 1.wav"), "Take 1.wav");
  EXPECT_EQ(cutting_text("/a/b/.."), "");
  EXPECT_EQ(cutting_text("/a/b\xff.wav"), "b\xEF\xBF\xBD.wav");
  const std::vector<std::string> drops{"notes.txt", "/x/Take.WAV", "/x/y.flac"};
  EXPECT_EQ(first_audio(drops), "/x/Take.WAV");
  EXPECT_EQ(first_audio(std::vector<std::string>{"notes.txt", "wav"}), std::nullopt);

  harness::Session s(PANEL.GetSize());
  ChopPanel p;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  // A drop without audio: an error, and the drop is used up.
  p.host.drop = std::vector<std::string>{"notes.txt"};
  s.frame(draw);
  EXPECT_EQ(p.host.statuses, std::vector<std::string>{"error: " + std::string(NOT_AUDIO)});
  EXPECT_FALSE(p.host.drop);
  // A dropped recording is cut "by notes" while the state says nothing.
  p.host.drop = drops;
  s.frame(draw);
  ASSERT_EQ(p.requests(CUT_KEY), 1u);
  EXPECT_EQ(p.host.requests.back().args, json::Value::parse(R"({"source":"/x/Take.WAV","how":"notes"})"));
  EXPECT_EQ(p.view.cutting, "Take.WAV");
  // A second drop while that cut runs waits for its answer: no second request under the key.
  p.host.drop = std::vector<std::string>{"/x/Second.mp3"};
  s.frame(draw);
  EXPECT_EQ(p.requests(CUT_KEY), 1u);
  EXPECT_EQ(p.view.cutting, "Second.mp3");
  // The first answer is told, then the waiting file is cut.
  p.host.replies.insert_or_assign(CUT_KEY, host::Reply{json::Value::parse(R"({"cuts":8,"from":"Take"})")});
  s.frame(draw);
  EXPECT_EQ(p.host.statuses.back(), "Cut Take into 8 pieces");
  ASSERT_EQ(p.requests(CUT_KEY), 2u);
  EXPECT_EQ(p.host.requests.back().args.at("source"), "/x/Second.mp3");
  EXPECT_EQ(p.view.cutting, "Second.mp3");
  // An error answer becomes an error status; an answer without "from" ends the cut silently.
  p.host.replies.insert_or_assign(CUT_KEY, host::Reply{Error{"found nothing to cut in that audio (silent?)"}});
  s.frame(draw);
  EXPECT_EQ(p.host.statuses.back(), "error: found nothing to cut in that audio (silent?)");
  EXPECT_FALSE(p.view.cutting);
  p.view.cutting = "x";
  p.host.replies.insert_or_assign(CUT_KEY, host::Reply{json::Value::parse(R"({"cuts":3})")});
  const size_t told = p.host.statuses.size();
  s.frame(draw);
  EXPECT_FALSE(p.view.cutting);
  EXPECT_EQ(p.host.statuses.size(), told);
  // A file chosen in the dialog is cut the way the state's cuts were made; a cancel does nothing.
  p.plugin.state = cuts_state(4, "transients");
  p.host.replies.insert_or_assign(PICK_KEY, host::Reply{Error{"cancelled"}});
  s.frame(draw);
  const size_t before = p.requests(CUT_KEY);
  EXPECT_EQ(before, 2u);
  p.host.replies.insert_or_assign(PICK_KEY, host::Reply{json::Value("/x/Three.ogg")});
  s.frame(draw);
  ASSERT_EQ(p.requests(CUT_KEY), 3u);
  EXPECT_EQ(p.host.requests.back().args, json::Value::parse(R"({"source":"/x/Three.ogg","how":"transients"})"));
}

TEST(ChopCutting, OpenButtonAndCutMenu) {
  harness::Session s(PANEL.GetSize());
  ChopPanel p;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  const Layout l = layout_of(PANEL);
  s.frame(draw);
  s.click(l.open.GetCenter());
  s.settle(draw);
  EXPECT_EQ(p.host.picks, std::vector<std::string>{"chop_pick | A vocal (or any audio) to cut into a Chop | Audio wav "
                                                   "aif aiff flac mp3 ogg m4a"});
  // The cut menu's fourth entry: ignored without cuts, a re-cut on a 1/16 grid with them.
  const float u = (l.right - l.left - 40) / 100;
  const ImRect menu(l.left + 61 * u + 24, l.controls.Min.y, l.left + 78 * u + 24, l.controls.Max.y);
  const ImVec2 fourth(menu.Min.x + 20, menu.Max.y + 5 + 15 * 3 + 6);
  for (const bool with_cuts : {false, true}) {
    if (with_cuts) p.plugin.state = cuts_state(20, "grid");
    s.click(menu.GetCenter());
    s.settle(draw);
    s.click(fourth);
    s.settle(draw);
  }
  ASSERT_EQ(p.requests(CUT_KEY), 1u);
  const auto recut = std::find_if(p.host.requests.begin(), p.host.requests.end(), [](auto& r) { return r.key == CUT_KEY; });
  EXPECT_EQ(recut->args, json::Value::parse(R"({"how":"grid","grid":0.25,"slices":20})"));
  EXPECT_EQ(p.view.cutting, "re-cut");
  // While cutting the button does nothing.
  s.click(l.open.GetCenter());
  s.settle(draw);
  EXPECT_EQ(p.host.picks.size(), 1u);
}

TEST(ChopPanel, OverviewIsAskedForOnceAndAFailureIsKept) {
  harness::Session s(PANEL.GetSize());
  ChopPanel p;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  EXPECT_EQ(p.requests(OVERVIEW_KEY), 0u) << "no source, nothing to draw";
  p.plugin.state = cuts_state(8);
  for (int i = 0; i < 3; ++i) s.frame(draw);
  ASSERT_EQ(p.requests(OVERVIEW_KEY), 1u) << "one request while it runs";
  EXPECT_EQ(p.host.requests.back().args, json::Value::parse(R"({"source":"/rec/take.wav","columns":1200})"));
  EXPECT_EQ(p.host.requests.back().name, "chop_overview");
  p.host.replies.insert_or_assign(OVERVIEW_KEY, host::Reply{Error{"cannot open /rec/take.wav: No such file or directory"}});
  for (int i = 0; i < 3; ++i) s.frame(draw);
  EXPECT_EQ(p.requests(OVERVIEW_KEY), 1u) << "a failure is not asked for again";
  ASSERT_TRUE(p.view.overview_failed);
  // Another source is asked for, and its answer drawn from.
  State other = State::parse(p.plugin.state);
  other.source = "/rec/other.wav";
  p.plugin.state = *State::encode(other);
  s.frame(draw);
  ASSERT_EQ(p.requests(OVERVIEW_KEY), 2u);
  p.host.replies.insert_or_assign(OVERVIEW_KEY, host::Reply{overview_answer(1200)});
  s.frame(draw);
  ASSERT_TRUE(p.view.overview);
  EXPECT_EQ(p.view.overview->source, "/rec/other.wav");
  EXPECT_EQ(p.view.overview->columns.size(), 1200u);
  EXPECT_FALSE(p.view.overview_failed);
  // Another slot's memory starts afresh.
  p.plugin.id = "other";
  s.frame(draw);
  EXPECT_EQ(p.view.key, "other");
  EXPECT_FALSE(p.view.overview);
}

TEST(ChopPanel, PadsAndBandsPickAndAuditionCuts) {
  const Layout l = layout_of(PANEL);
  // Pad 3 of 8: columns of (1248 - 28) / 8.
  const float w = (l.pads.GetWidth() - 28) / 8;
  const ImVec2 pad3(l.pads.Min.x + (w + 4) * 3 + w / 2, l.pads.GetCenter().y);
  const struct {
    int keymap;
    std::vector<std::vector<host::NamedValue>> sends;
    const char* audition;
  } cases[] = {
      {0, {{{"slice", 3}}}, R"({"target":"plugin","slice":3})"},
      {1, {}, R"({"target":"plugin","slice":3})"},
      {2, {{{"slice", 3}}}, R"({"target":"plugin","note":63})"},  // pitch 62.5 rounds up
  };
  for (const auto& c : cases) {
    harness::Session s(PANEL.GetSize());
    ChopPanel p;
    p.plugin.state = cuts_state(8);
    p.host.values["keymap"] = c.keymap;
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    s.frame(draw);
    p.host.sends.clear();
    s.click(pad3);
    s.settle(draw);
    EXPECT_EQ(p.host.sends, c.sends) << c.keymap;
    ASSERT_EQ(p.host.commands.size(), 1u) << c.keymap;
    EXPECT_EQ(p.host.commands[0].name, "chop_audition");
    EXPECT_EQ(p.host.commands[0].args, json::Value::parse(c.audition)) << c.keymap;
  }
  // Keys mode on a cut without pitch plays `root`; a right click reverses the pad's cut; a click on
  // a band picks its cut like its pad.
  harness::Session s(PANEL.GetSize());
  ChopPanel p;
  p.plugin.state = cuts_state(8);
  p.host.values["keymap"] = 2;
  p.host.values["root"] = 57.9;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  p.view.overview = Overview{"/rec/take.wav", std::vector<std::pair<float, float>>(1200, {-0.1f, 0.1f}), 2.0};
  const ImVec2 pad2(l.pads.Min.x + (w + 4) * 2 + w / 2, l.pads.GetCenter().y);
  s.click(pad2);
  s.settle(draw);
  s.move(pad2);
  s.press(ui::Button::Secondary);
  s.release(ui::Button::Secondary);
  s.settle(draw);
  // Cut 5 spans 1.25 .. 1.45 s of 2 s in the box's inner width.
  const float x0 = l.box.Min.x + 10, bw = l.box.Max.x - 10 - x0;
  s.click(ImVec2(x0 + bw * 1.35f / 2, l.box.GetCenter().y));
  s.settle(draw);
  ASSERT_EQ(p.host.commands.size(), 3u);
  EXPECT_EQ(p.host.commands[0].args, json::Value::parse(R"({"target":"plugin","note":57})"));
  EXPECT_EQ(p.host.commands[1].name, "chop_slice");
  EXPECT_EQ(p.host.commands[1].args, json::Value::parse(R"({"target":"plugin","slice":2,"reverse":true})"));
  EXPECT_EQ(p.host.commands[2].args, json::Value::parse(R"({"target":"plugin","note":65})"));
}

TEST(ChopPanel, HitsFlashOnceAndFade) {
  harness::Session s(PANEL.GetSize());
  ChopPanel p;
  p.plugin.state = cuts_state(48);
  p.tap = std::make_shared<dsp::FxTap>(0, 0);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  p.tap->set_meter(dsp::chop::SLOT_ACTIVITY + 2, 0.2f);
  p.tap->set_meter(dsp::chop::SLOT_ACTIVITY + 5, 0.9f);
  s.frame(draw);
  ASSERT_EQ(p.view.flashes.size(), 48u);
  EXPECT_FLOAT_EQ(p.view.flashes[2], 0.6f);
  EXPECT_FLOAT_EQ(p.view.flashes[5], 1.0f);
  EXPECT_EQ(p.tap->meter_unwatched(dsp::chop::SLOT_ACTIVITY + 2), 0.0f) << "each hit is taken once";
  // A long frame fades by at most 0.25.
  s.frame(draw, 0.5f);
  EXPECT_NEAR(p.view.flashes[5], 0.75f, 1e-6);
  EXPECT_NEAR(p.view.flashes[2], 0.35f, 1e-6);
  EXPECT_TRUE(s.cx().repaint_requested()) << "a fading flash asks for the next frame";
  // A tap reporting a cut past the last selects the last, in the summary too.
  p.tap->set_meter(dsp::chop::SLOT_SELECTED, 99);
  p.host.values["keymap"] = 2;
  s.frame(draw);
  EXPECT_EQ(summary(p.view.state, 2, 47, 60), "Cut 48 of take (sung B7) across the whole keyboard");
}

TEST(ChopPanel, PictureShowsBandsWaveAndLitPads) {
  harness::Session s(PANEL.GetSize());
  auto opened = harness::GlTarget::open(1280, 778);
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  ChopPanel p;
  p.plugin.state = cuts_state(8);
  p.tap = std::make_shared<dsp::FxTap>(0, 0);
  p.tap->set_meter(dsp::chop::SLOT_ACTIVITY + 1, 1.0f);
  p.tap->set_meter(dsp::chop::SLOT_PLAYHEAD, -1.0f);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);  // the overview is asked for
  p.host.replies.insert_or_assign(OVERVIEW_KEY, host::Reply{overview_answer(1200)});
  gl.render(s.frame(draw), rgb(255, 0, 255));
  ASSERT_TRUE(p.view.overview);
  const Layout l = layout_of(PANEL);
  const float x0 = l.box.Min.x + 10, w = l.box.Max.x - 10 - x0;
  const int y = static_cast<int>(l.box.Min.y + 22);  // above the wave, below the labels
  const auto band_x = [&](double t) { return static_cast<int>(x0 + w * t / 2); };
  EXPECT_EQ(gl.pixel(5, 5), rgb(0x0B, 0x0D, 0x10));
  // Even cuts darker than odd ones, both over the box's fill; the gaps between cuts the box's own.
  const theme::Rgba even = gl.pixel(band_x(1.1), y), odd = gl.pixel(band_x(0.85), y), gap = gl.pixel(band_x(0.475), y);
  EXPECT_EQ(gap, rgb(0x12, 0x15, 0x1A));
  EXPECT_NE(even, gap);
  EXPECT_NE(odd, gap);
  EXPECT_NE(even, odd);
  // The marked cut (cut 1 in split mode) in the accent's tint; the flashing pad 2 bright.
  const theme::Rgba marked = gl.pixel(band_x(0.1), y);
  EXPECT_GT(marked.r, even.r);
  const float pw = (l.pads.GetWidth() - 28) / 8;
  const theme::Rgba lit = gl.pixel(static_cast<int>(l.pads.Min.x + (pw + 4) + pw / 2), static_cast<int>(l.pads.GetCenter().y));
  EXPECT_GT(lit.r, 0xC0);
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/chop_panel_cuts.png").ok());
}

}  // namespace
}  // namespace plenvor::panels::chop
