// The amp rig's panel: its widget kit, the rig record it keeps (rebuilt only when the state text
// changes), the rigs list and the requests behind it, the top bar's switch, the starting-rig
// chips, the spectra's scale against an independent computation, and pictures of its views.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/tovrin/voicing.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "kit/buttons.h"
#include "panels/fake_host.h"
#include "support/thread_cpu.h"
#include "tovrin/derived.h"
#include "tovrin/nam/capture.h"
#include "tovrin/rig_record.h"
#include "tovrin/root.h"
#include "tovrin/tone_curves.h"
#include "tovrin/views.h"
#include "tovrin/zozoziv.h"

namespace plenvor::panels::tovrin {
namespace {

namespace rig = ::plenvor::tovrin;
using test::FakeHost;
using theme::rgb;

// The editor's default 1280 x 800 less the footer.
const ImRect PANEL(0, 0, 1280, 778);

// Reads the file as raw bytes, so the capture's JSON reaches the parser without newline
// conversion. A path that can't be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a guitar rig around the linear test capture. Without a cabinet the curve is filled with
// 0.005 dB instead of zeros, so the summary's "no cabinet added" must tolerate a curve that is
// only nearly flat.
rig::Rig nam_rig(bool cab) {
  rig::Rig r = rig::starter(rig::Instrument::guitar, "crunch");
  const std::string path = std::string(PLENVOR_TEST_DATA) + "/nam/linear.nam";
  auto capture = rig::nam::Capture::parse(read_file(path), path);
  EXPECT_TRUE(capture.ok());
  r.nam = *capture;
  r.name = "linear";
  if (!cab) std::fill(r.cab_db.begin(), r.cab_db.end(), 0.005f);
  return r;
}

// Makes a capture report with two 60-entry envelopes, the length spectra_scale needs before it
// will use a report. The two partial scores both end in .5, which lets the rounding of the
// displayed numbers be checked.
rig::Report report(double score, double confidence) {
  rig::Report rep;
  rep.score = score;
  rep.confidence = confidence;
  // Peaking at -20 dB around 700 Hz; the captured tone a few dB off.
  for (int i = 0; i < 60; ++i) {
    // A parabola centred on entry 30: -20 dB there, falling to -20 - 0.03 * 900 = -47 dB at entry
    // 0.
    rep.target_env.push_back(-20.0f - 0.03f * static_cast<float>((i - 30) * (i - 30)));
    // The sine swings by 2 dB around an offset of -2, so the result lies between 0 and 4 dB below
    // the target and the target sets the peak.
    rep.result_env.push_back(rep.target_env.back() - 2 + 2 * std::sin(static_cast<float>(i) / 4));
  }
  rep.used_seconds = 12;
  rep.isolation = "model";
  rep.fitted_with = "di";
  rep.limits = {"Try a longer section (di)", "The mix is dense around the guitar"};
  rep.score_parametric = 71.5;
  rep.score_learned = 78.5;
  rep.source = "Song";
  return rep;
}

// Holds what panel() needs between frames: the fake host that records traffic, the plug-in model,
// the panel state and the revision. Calling the object draws one frame. The state text starts
// empty, which shows the guitar crunch starting rig.
struct Panel {
  FakeHost host{"tovrin"};
  model::Plugin plugin;
  TovrinUi state;
  uint64_t revision = 1;
  ImRect rect = PANEL;
  Panel() {
    plugin.id = "plugin";
    plugin.kind = "tovrin";
  }
  // The revision has to move together with the text, because derive() does not look at the text
  // while slot id and revision are unchanged.
  void set(const rig::Rig& r) {
    plugin.state = rig::rig_text(r);
    ++revision;
  }
  void operator()(ui::Ui& ui) { panel(host, ui, rect, "plugin", plugin, state, revision); }
  // Counts every request recorded so far under the key, answered or not, so a test can tell a
  // repeated fetch from one still waiting.
  size_t requests(std::string_view key) const {
    return static_cast<size_t>(std::count_if(host.requests.begin(), host.requests.end(),
                                             [&](const auto& r) { return r.key == key; }));
  }
};

// A list reply with no user rigs and one starting row per factory rig, in factory order. Tests
// append their own user rows to it.
json::Value rigs_reply() {
  json::Value v = json::Value::object();
  v["user_rigs"] = json::Value::array();
  v["starting_rigs"] = json::Value::array();
  for (const rig::Rig& r : rig::factory())
    v["starting_rigs"].push_back({{"name", r.name},
                                  {"instrument", std::string(rig::instrument_word(r.instrument))},
                                  {"voicing", r.voicing},
                                  {"about", "about " + r.voicing}});
  return v;
}

TEST(TovrinKit, AlphaScalesAndClamps) {
  using zozoziv::a;
  // The expected colours are premultiplied: at 140/255 the red 0x9C = 156 becomes 156 * 140 / 255
  // = 85.6, rounded to 86. The input's own alpha of 3 has no influence, and opacities outside 0 to
  // 1 are clamped.
  const struct {
    float opacity;
    theme::Rgba want;
  } cases[] = {{0, {0, 0, 0, 0}},
               {1, rgb(0x9C, 0xE6, 0xEE)},
               {4, rgb(0x9C, 0xE6, 0xEE)},
               {140 / 255.0f, {86, 126, 131, 140}},
               {-1, {0, 0, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(a(theme::Rgba{0x9C, 0xE6, 0xEE, 3}, c.opacity), c.want) << c.opacity;
  // Both results fit rounding halves away from zero and then adding a half: 3.5 gives 4 and 4.5,
  // -3.5 gives -4 and -3.5. Taking the floor plus a half would leave the first at 3.5.
  EXPECT_EQ(zozoziv::snap(3.5f), 4.5f);
  EXPECT_EQ(zozoziv::snap(-3.5f), -3.5f);
}

TEST(TovrinKit, SegPicksOnlyAnotherSegmentWhileEnabledAndLabelsAnchorRight) {
  harness::Session s(ImVec2(400, 100));
  const std::string_view labels[] = {"Rig", "Record"};
  std::vector<std::optional<size_t>> picks;
  bool enabled = true;
  std::span<const std::string_view> shown = labels;
  ImRect right_label;
  const auto draw = [&](ui::Ui& ui) {
    // The selected index is a constant 0 and a pick is not fed back, so the first segment stays
    // selected through every click below. Two labels share 200 px, which puts x 50 in the first
    // and x 150 in the second.
    picks.push_back(zozoziv::seg(ui, ImRect(0, 0, 200, 24), "k", shown, 0, enabled));
    // A button of the same key is another widget.
    zozoziv::btn(ui, ImRect(0, 50, 100, 70), "k", "Go", false);
    right_label = zozoziv::label(ui.cx, ui.painter, zozoziv::RIGHT_CENTRE, "LISTEN", zozoziv::CAPTION, 300, 80);
  };
  s.frame(draw);
  EXPECT_NEAR(right_label.Max.x, 300, 1e-3);
  // Clicks, draws until the session settles and returns the first pick of those frames. 99 stands
  // for no pick, as no strip here has that many segments.
  const auto picked = [&](ImVec2 p) {
    picks.clear();
    s.click(p);
    s.settle(draw);
    for (const auto& p : picks)
      if (p) return *p;
    return size_t{99};
  };
  EXPECT_EQ(picked(ImVec2(150, 12)), 1u);
  EXPECT_EQ(picked(ImVec2(50, 12)), 99u) << "the selected segment";
  enabled = false;
  EXPECT_EQ(picked(ImVec2(150, 12)), 99u) << "disabled";
  enabled = true;
  // With no labels there is no segment width to divide the strip into; the widget must still draw
  // and report nothing.
  shown = {};
  EXPECT_EQ(picked(ImVec2(50, 12)), 99u) << "no labels";
}

TEST(TovrinKit, KnobDoubleClickResetsOnlyAwayFromTheDefault) {
  // 2e-6 is a value that would look like the default on screen but still has to be reset, so the
  // comparison with the default must be finer than that. Each start gets its own session, which
  // keeps clicks of one case from pairing with the next.
  for (const double start : {0.0, 2e-6, 5.0}) {
    harness::Session s(ImVec2(200, 200));
    FakeHost host("tovrin");
    host.values["gain"] = start;
    constexpr dsp::ParamRef GAIN = dsp::param_ref(rig::rig::TOVRIN_PARAMS, "gain");
    const auto draw = [&](ui::Ui& ui) { zozoziv::knob(host, ui, GAIN, "GAIN", 100, 100, 34); };
    s.frame(draw);
    // Two clicks at the knob's centre with no frame drawn between them form the double click.
    s.click(ImVec2(100, 100));
    s.click(ImVec2(100, 100));
    s.settle(draw);
    if (start == 0)
      EXPECT_TRUE(host.sends.empty());
    else
      ASSERT_EQ(host.sends, (std::vector<std::vector<host::NamedValue>>{{{"gain", 0.0}}})) << start;
  }
}

TEST(TovrinDerived, RebuildsOnlyWhenTheStateTextChanges) {
  Derived d;
  model::Plugin p;
  p.id = "plugin";
  derive(d, p, 1);
  EXPECT_EQ(d.name, "Crunch guitar") << "no state shows the guitar crunch starting rig";
  EXPECT_EQ(d.voicing_label, "Crunch");
  EXPECT_FALSE(d.capture_summary);

  rig::Rig bass = rig::starter(rig::Instrument::bass, "grit");
  bass.name = "Mine";
  p.state = rig::rig_text(bass);
  derive(d, p, 1);
  // The text has already changed here but the revision has not. Callers must therefore bump the
  // revision with every edit, or the old record stays on show.
  EXPECT_EQ(d.name, "Crunch guitar") << "same revision: not even hashed";
  derive(d, p, 2);
  EXPECT_EQ(d.name, "Mine");
  EXPECT_EQ(d.instrument, 1);
  EXPECT_EQ(d.voicing_label, "Grit");

  // A new revision with a byte-identical text keeps the record and notes the revision.
  d.name = "kept";
  derive(d, p, 3);
  EXPECT_EQ(d.name, "kept");
  EXPECT_EQ(d.revision, 3u);
  // Another slot id rebuilds even at the same revision.
  p.id = "other";
  derive(d, p, 3);
  EXPECT_EQ(d.name, "Mine");
  // A text that does not parse ends in the same record as no state at all, and does not leave the
  // previous rig's name standing.
  p.state = "{not a rig";
  derive(d, p, 4);
  EXPECT_EQ(d.name, "Crunch guitar");
}

TEST(TovrinDerived, VoicingLabelsCaptureSummariesAndWhatIsPlaying) {
  // The label depends on the instrument as well as the voicing: high_gain reads "Driven" on a bass
  // and "High gain" on a guitar.
  const struct {
    rig::Instrument instrument;
    std::string voicing, label;
  } voicings[] = {{rig::Instrument::bass, "linear", "EQ only"},
                  {rig::Instrument::bass, "high_gain", "Driven"},
                  {rig::Instrument::guitar, "high_gain", "High gain"}};
  for (const auto& v : voicings) {
    rig::Rig r = rig::starter(v.instrument, "clean");
    r.voicing = v.voicing;
    model::Plugin p;
    p.state = rig::rig_text(r);
    Derived d;
    derive(d, p, 1);
    EXPECT_EQ(d.voicing_label, v.label) << v.voicing;
  }
  for (const bool cab : {true, false}) {
    model::Plugin p;
    p.state = rig::rig_text(nam_rig(cab));
    Derived d;
    derive(d, p, 1);
    ASSERT_TRUE(d.capture_summary);
    EXPECT_EQ(d.capture_cab, cab);
    EXPECT_TRUE(d.capture_summary->ends_with(cab ? "with Tovrin's cabinet after it" : "with no cabinet added"))
        << *d.capture_summary;
    EXPECT_TRUE(d.capture_summary->starts_with("Linear, ")) << *d.capture_summary;
    EXPECT_EQ(playing(d, "guitar").first, "NAM capture");
  }

  Derived d;
  // From here the record is filled by hand, without derive(), to reach each sentence of playing()
  // directly.
  d.report = report(80, 0.6);
  d.learned = 0;
  // 71.5 goes up to 72 and 78.5 goes down to 78, since both even neighbours lie that way. Rounding
  // halves up would show 79.
  EXPECT_TRUE(playing(d, "guitar").second.ends_with("Quick match 72, learned amp 78.")) << "halves to even";
  d.report->score_learned = 0;
  EXPECT_TRUE(playing(d, "guitar").second.ends_with("gets. ")) << "no scores sentence, a blank at the end";
  d.learned = 2;
  // The limits are listed in the reverse of their priority, so the answer must come from the order
  // of the panel's own table and not from the report's order.
  d.report->limits = {"Too little of the bass", "A saturated tone (crunch)"};
  EXPECT_TRUE(playing(d, "bass").second.starts_with("A saturated tone")) << "the earlier row wins";
  // The extra "here" shows that a limit is recognised by part of its text; the sentence shown is
  // the table's own.
  d.report->limits = {"Too little of the bass here"};
  EXPECT_EQ(playing(d, "bass").second, "Too little of the bass in the section to learn the amp from.");
  d.report->limits.clear();
  // With the limits gone, the report's learn field supplies the explanation.
  d.report->learn = "off";
  EXPECT_EQ(playing(d, "bass").second, "A fitted amp and cabinet. Learning the amp was switched off for this capture.");
}

TEST(TovrinRigs, RowsOfTheRigsReply) {
  json::Value v = json::Value::parse(R"({
    "user_rigs": [
      {"name": "A", "instrument": "guitar", "voicing": "high_gain", "captured": false},
      {"name": "B", "instrument": "bass", "voicing": "grit", "captured": true, "score": 81, "source": "Song",
       "nam": "WaveNet (nano), 2 channels, 3 layers"},
      {"name": "C", "voicing": "edge", "source": "Take 2", "score": "high"},
      7
    ],
    "starting_rigs": [{"name": "Crunch guitar", "instrument": "guitar", "voicing": "crunch", "about": "two stages"}],
    "folder": "/x"})");
  // User rows come first and starting rigs after them, each in reply order. The bare 7 still takes
  // a row, which gives 4 + 1 = 5. The detail is taken from nam, then source, then the voicing with
  // its underscore turned into a blank.
  const std::vector<RigRow> rows = rig_rows(v);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].detail, "high gain voicing");
  EXPECT_EQ(rows[1].detail, "NAM capture: WaveNet (nano), 2 channels, 3 layers") << "nam wins over source";
  EXPECT_EQ(rows[1].score, 81);
  EXPECT_EQ(rows[2].detail, "captured from Take 2");
  EXPECT_FALSE(rows[2].score) << "a score that is no number";
  EXPECT_EQ(rows[3].detail, " voicing") << "an element that is no object";
  EXPECT_TRUE(rows[3].user);
  EXPECT_FALSE(rows[4].user);
  EXPECT_EQ(rows[4].detail, "two stages");
  // A reply that is not an object yields no rows instead of an error.
  EXPECT_TRUE(rig_rows(json::Value("nothing")).empty());
}

TEST(TovrinRigs, ListSaveAndCaptureLoadRequests) {
  harness::Session s(PANEL.GetSize());
  Panel p;
  float load_text = 0;  // the height of the text above the load button
  const auto draw = [&](ui::Ui& ui) {
    // The text height depends on the font, so it is measured inside a frame and used afterwards to
    // find the load button.
    load_text = advice_height(ui.cx, LOAD_TEXT, 330);
    p(ui);
  };
  s.frame(draw);
  s.frame(draw);
  EXPECT_EQ(p.requests(RIGS_KEY), 1u) << "asked once while out";
  // The fake host hands over a reply on the next frame that asks for its key, so each reply below
  // is followed by a frame before anything is checked.
  p.host.replies.insert_or_assign(RIGS_KEY, host::Reply{Error{"store unreadable"}});
  s.frame(draw);
  ASSERT_TRUE(p.state.rigs);
  EXPECT_TRUE(p.state.rigs->empty()) << "a failed list is an empty one";

  // Save with blanks only saves under the rig's name; success empties the field and fetches again.
  p.state.save_name = "   ";
  s.click(ImVec2(1226, 271));
  s.settle(draw);
  ASSERT_EQ(p.requests(SAVE_KEY), 1u);
  EXPECT_EQ(p.host.requests.back().args, (json::Value{{"track", "plugin"}, {"name", "Crunch guitar"}}));
  p.host.replies.insert_or_assign(SAVE_KEY, host::Reply{Error{"disk full"}});
  p.state.save_name = " Mine ";
  s.frame(draw);
  EXPECT_EQ(p.host.statuses.back(), "error: disk full");
  EXPECT_EQ(p.state.save_name, " Mine ") << "kept after a failure";
  s.click(ImVec2(1226, 271));
  s.settle(draw);
  // The blanks around the name are trimmed for the request, while the field itself kept them after
  // the failure above.
  EXPECT_EQ(p.host.requests.back().args["name"], "Mine");
  p.host.replies.insert_or_assign(SAVE_KEY, host::Reply{json::Value{{"saved", "Mine"}, {"folder", "/x"}}});
  s.frame(draw);
  EXPECT_EQ(p.host.statuses.back(), "Saved rig Mine");
  EXPECT_TRUE(p.state.save_name.empty());
  EXPECT_FALSE(p.state.rigs) << "the list reads as being fetched";
  s.frame(draw);
  EXPECT_EQ(p.requests(RIGS_KEY), 2u) << "and is fetched again on the next frame";

  // The load button opens the dialog; a cancel does nothing, a path loads for the rig's instrument.
  // The button under the load area's text (plenvor-host's script clicks at y 159: see its test).
  EXPECT_LT(std::fabs(68 + 54 + load_text - 159), 14);
  s.click(ImVec2(1009, 68 + 54 + load_text));
  s.settle(draw);
  ASSERT_EQ(p.host.picks, (std::vector<std::string>{"tw_pick_nam | Load a NAM capture | NAM capture nam"}));
  p.host.replies.insert_or_assign(PICK_KEY, host::Reply{Error{"cancelled"}});
  s.frame(draw);
  // The dialog's answer arrives as a reply like any other, and its error must end the chain before
  // a load request goes out.
  EXPECT_EQ(p.requests(LOAD_KEY), 0u);
  p.host.replies.insert_or_assign(PICK_KEY, host::Reply{json::Value("/caps/amp.nam")});
  s.frame(draw);
  ASSERT_EQ(p.requests(LOAD_KEY), 1u);
  EXPECT_EQ(p.host.requests.back().args,
            (json::Value{{"track", "plugin"}, {"file", "/caps/amp.nam"}, {"instrument", "guitar"}}));
  p.host.replies.insert_or_assign(LOAD_KEY, host::Reply{Error{"that file is far too big for a NAM capture"}});
  s.frame(draw);
  EXPECT_EQ(p.host.statuses.back(), "error: that file is far too big for a NAM capture");
}

TEST(TovrinRigs, ClickingARowLoadsItEvenWhenInUse) {
  harness::Session s(PANEL.GetSize());
  Panel p;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  json::Value reply = rigs_reply();
  reply["user_rigs"].push_back({{"name", "Crunch guitar"}, {"instrument", "guitar"}, {"voicing", "crunch"}});
  p.host.replies.insert_or_assign(RIGS_KEY, host::Reply{reply});
  s.frame(draw);
  // The user row and below it the first starting rig; each loads from its own source.
  s.click(ImVec2(1000, 339));
  s.settle(draw);
  s.click(ImVec2(1000, 405));
  s.settle(draw);
  ASSERT_EQ(p.host.commands.size(), 2u);
  EXPECT_EQ(p.host.commands[0].args, (json::Value{{"track", "plugin"}, {"rig", "Crunch guitar"}}));
  // Only the starting rig carries the "starting" flag. The name alone could not tell the two
  // sources apart, since a user rig may share it.
  EXPECT_EQ(p.host.commands[1].args, (json::Value{{"track", "plugin"}, {"rig", "Clean guitar"}, {"starting", true}}));
}

// A user rig saved under a starting rig's name (a save with an empty name field) hides nothing: the
// starting rig's row and chip load the starting rig, and one row at a time reads as in use.
TEST(TovrinRigs, AUserRigNamedLikeAStartingRigHidesNothing) {
  harness::Session s(PANEL.GetSize());
  Panel p;
  json::Value reply = rigs_reply();
  reply["user_rigs"].push_back({{"name", "Crunch guitar"}, {"instrument", "guitar"}, {"voicing", "crunch"}});
  // The list is put in place directly, so no request has to be answered first.
  p.state.rigs = rig_rows(reply);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);  // the starting rig "Crunch guitar" plays, as the plug-in starts
  // This refers into the optional list, so it holds only while the list stays in place. A
  // successful save clears the list and would leave it dangling.
  const std::vector<RigRow>& rows = *p.state.rigs;
  const auto lit = [&] {
    std::vector<std::string> out;
    for (const RigRow& r : rows)
      if (in_use(p.state, r)) out.push_back(r.name + (r.user ? " (user)" : ""));
    return out;
  };
  EXPECT_EQ(lit(), std::vector<std::string>{"Crunch guitar"});
  // The user row loads the user rig; then only it reads as in use.
  s.click(ImVec2(1000, 339));
  s.settle(draw);
  // No new state text was set, so the mark follows the load noted in the panel's state and not a
  // rebuilt record.
  EXPECT_EQ(lit(), std::vector<std::string>{"Crunch guitar (user)"});
  // The start-here chip of the starting rig, no longer in use, loads the starting rig.
  const auto crunch = std::find_if(rows.begin(), rows.end(), [](const RigRow& r) { return !r.user && r.name == "Crunch guitar"; });
  ASSERT_NE(crunch, rows.end());
  load_row(p.host, "plugin", p.state, *crunch);
  EXPECT_EQ(p.host.commands.back().args, (json::Value{{"track", "plugin"}, {"rig", "Crunch guitar"}, {"starting", true}}));
  EXPECT_EQ(lit(), std::vector<std::string>{"Crunch guitar"});
}

TEST(TovrinTopBar, TheSwitchNeedsATargetAndSendsOnlyAChange) {
  harness::Session s(PANEL.GetSize());
  Panel p;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  const ImVec2 record(1179, 31);
  s.click(record);
  s.settle(draw);
  EXPECT_TRUE(p.host.commands.empty()) << "no target: disabled";
  rig::Rig r = rig::starter(rig::Instrument::guitar, "edge");
  // The target enables the switch; setting the rig through set() also moves the revision, so the
  // next frame sees it.
  r.target = "section";
  r.report = report(80, 0.8);
  p.set(r);
  s.click(record);
  s.settle(draw);
  ASSERT_EQ(p.host.commands.size(), 1u);
  EXPECT_EQ(p.host.commands[0].name, "tovrin_ab");
  EXPECT_EQ(p.host.commands[0].args, (json::Value{{"track", "plugin"}, {"target", true}}));
  // The switch reads its position from the host's "ab" value. The test sets it by hand to stand
  // for the command having taken effect.
  p.host.values["ab"] = 1;
  s.click(record);
  s.settle(draw);
  EXPECT_EQ(p.host.commands.size(), 1u) << "already the record";
  // Reset runs once per click.
  s.click(ImVec2(844, 672));
  s.settle(draw);
  ASSERT_EQ(p.host.commands.size(), 2u);
  EXPECT_EQ(p.host.commands[1].args, (json::Value{{"track", "plugin"}, {"reset", true}}));
}

TEST(TovrinInvite, StartingRigChipsOfTheInstrument) {
  harness::Session s(ImVec2(600, 300));
  FakeHost host("tovrin");
  TovrinUi state;
  model::Plugin plugin;
  plugin.id = "plugin";
  // start_chips() reads the derived record, which panel() would normally refresh, so the test has
  // to derive it first.
  derive(state.derived, plugin, 1);
  ImRect area(10, 10, 400, 200);
  float clean = 0, edge = 0, crunch = 0;  // chip widths
  const auto draw = [&](ui::Ui& ui) {
    // A chip is its text at size 11 plus 20 px of padding, and neighbours are 6 px apart. The
    // click positions below are summed from these widths.
    clean = kit::text_width(ui.cx, "Clean", 11) + 20;
    edge = kit::text_width(ui.cx, "Edge", 11) + 20;
    crunch = kit::text_width(ui.cx, "Crunch", 11) + 20;
    start_chips(host, ui, "plugin", state, area);
  };
  s.frame(draw);  // no list yet: no chips
  state.rigs = rig_rows(rigs_reply());
  s.frame(draw);
  s.click(ImVec2(10 + clean + 6 + edge + 6 + crunch / 2, 21));  // "Crunch", the rig in use
  s.settle(draw);
  EXPECT_TRUE(host.commands.empty());
  s.click(ImVec2(10 + clean / 2, 21));
  s.settle(draw);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].args, (json::Value{{"track", "plugin"}, {"rig", "Clean guitar"}, {"starting", true}}));

  // A bass rig offers bass rigs only; a short area keeps the rows that fit whole.
  model::Plugin bass = plugin;
  bass.state = rig::rig_text(rig::starter(rig::Instrument::bass, "clean"));
  // The revision goes from 1 to 2, without which the bass text would be ignored and guitar chips
  // would stay.
  derive(state.derived, bass, 2);
  // Rows are 26 px apart, as the clicks at y 21, 47 and 73 show. The area ends at y 70, so the
  // third row's click point is already outside it.
  area = ImRect(10, 10, 90, 70);  // two rows of one chip each
  s.frame(draw);
  s.click(ImVec2(30, 47));
  s.settle(draw);
  ASSERT_EQ(host.commands.size(), 2u);
  EXPECT_EQ(host.commands[1].args["rig"], "Grit bass");
  s.click(ImVec2(30, 73));
  s.settle(draw);
  EXPECT_EQ(host.commands.size(), 2u) << "the third row does not fit";
}

TEST(TovrinSpectra, ScaleFollowsThePeakInTheBand) {
  Derived d;
  d.cab_db.assign(60, -30.0f);
  d.cab_db[20] = -3;   // 254 Hz, in the band
  d.cab_db[58] = 20;   // beyond 16 kHz: not drawn
  // The peak in the band is -3 dB and gives a top of 6 with a span of 42 dB. Entry 58 at 20 dB
  // would have pushed the top higher had it counted.
  SpectraScale s = spectra_scale(ImRect(0, 0, 600, 300), d, false);
  EXPECT_FALSE(s.report);
  EXPECT_EQ(s.top_db, 6);
  EXPECT_EQ(s.bottom_db, -36);
  d.report = report(80, 0.6);
  // Once a report is present its envelopes replace the cabinet curve: their peak of -20 dB gives a
  // top of -12 and a wider span of 54 dB.
  s = spectra_scale(ImRect(0, 0, 600, 300), d, false);
  EXPECT_TRUE(s.report);
  EXPECT_EQ(s.top_db, -12);
  EXPECT_EQ(s.bottom_db, -66);
  // One entry short of 60 makes the report unusable for drawing, even though the target envelope
  // is still complete.
  d.report->result_env.resize(59);
  EXPECT_FALSE(spectra_scale(ImRect(0, 0, 600, 300), d, false).report) << "falls back to the cabinet";
  // Far below the scale: 5 % of the plot below its bottom.
  d.report.reset();
  d.cab_db[2] = -200;
  s = spectra_scale(ImRect(0, 0, 600, 300), d, true);
  // The plot is inset by 4 px, from y 4 to 296, so the limit is 296 + 14.6 = 310.6. Point 0
  // belongs to entry 2, the first one inside the band.
  EXPECT_NEAR(curve_points(s, d.cab_db)[0].y, 296 + 0.05f * 292, 1e-3);
}

TEST(TovrinSpectra, PointsMatchAnIndependentComputation) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/tovrin_tone_curves.csv");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  float x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(line.c_str(), "# rect %f %f %f %f", &x0, &y0, &x1, &y1), 4);
  Derived d;
  d.cab_db.assign(60, 0.0f);
  d.report = rig::Report{};
  // Entries missing from the file stay at -100 dB, too low to affect the peak, while both
  // envelopes keep the full length that the report needs.
  d.report->target_env.assign(60, -100.0f);
  d.report->result_env.assign(60, -100.0f);
  struct Row {
    float x, ya, yb;
  };
  std::vector<Row> want;
  while (std::getline(in, line)) {
    int i;
    float a, b;
    Row r;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%f,%f,%f,%f,%f", &i, &a, &b, &r.x, &r.ya, &r.yb), 6);
    d.report->target_env[static_cast<size_t>(i)] = a;
    d.report->result_env[static_cast<size_t>(i)] = b;
    want.push_back(r);
  }
  const SpectraScale s = spectra_scale(ImRect(x0, y0, x1, y1), d, false);
  const std::vector<ImVec2> a = curve_points(s, d.report->target_env), b = curve_points(s, d.report->result_env);
  // The file must list exactly the drawn entries in drawing order, because point k is compared
  // with row k and not looked up by its index.
  ASSERT_EQ(a.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(a[k].x, want[k].x, 1.0) << k;
    EXPECT_NEAR(a[k].y, want[k].ya, 1.0) << k;
    EXPECT_NEAR(b[k].y, want[k].yb, 1.0) << k;
  }
}

TEST(TovrinPanel, CompactBelow800By460) {
  // Either side alone is enough: 1200 x 459 is compact by its height, and exactly 800 x 460 is
  // not.
  const struct {
    float w, h;
    bool compact;
  } cases[] = {{799, 600, true}, {540, 600, true}, {800, 460, false}, {1200, 459, true}};
  for (const auto& c : cases) EXPECT_EQ(is_compact(ImRect(0, 0, c.w, c.h)), c.compact) << c.w << "x" << c.h;
}

TEST(TovrinPanel, AFrameOfA20MegabyteStateCostsNoHashUntilTheRevisionMoves) {
  rig::Rig r = rig::starter(rig::Instrument::guitar, "crunch");
  r.target = std::string(20u << 20, 'a');
  harness::Session s(PANEL.GetSize());
  Panel p;
  p.set(r);
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  // This first frame does the hashing and parsing and is left out of the timing. The revision then
  // stays put, so the 60 timed frames must not touch the text again.
  s.frame(draw);
  EXPECT_TRUE(p.state.derived.has_target);
  std::vector<double> ms;
  for (int i = 0; i < 60; ++i) {
    // Thread CPU time leaves out the time in which other processes hold the processor, which would
    // make a limit in wall time unreliable.
    const double t0 = plenvor::test::thread_cpu_seconds();
    s.frame(draw);
    ms.push_back((plenvor::test::thread_cpu_seconds() - t0) * 1e3);
  }
  std::sort(ms.begin(), ms.end());
  // Of 60 sorted times, index 57 leaves two slower frames above it, so two outliers do not fail
  // the test.
  EXPECT_LT(ms[57], 8.0) << "95th percentile";
}

// Pictures of the four views, kept in the artifacts, with a few pixels checked.
TEST(TovrinPanel, PicturesOfEachView) {
  const struct {
    const char* name;
    ImRect rect;
    int rig;  // 0 starting rig, 1 capture report, 2 NAM capture
  } views[] = {{"invitation", PANEL, 0}, {"result", PANEL, 1}, {"rigs", PANEL, 2}, {"compact", ImRect(0, 0, 760, 440), 1}};
  for (const auto& v : views) {
    harness::Session s(v.rect.GetSize());
    // Declared after the session, so the target is torn down first, while the context it is
    // attached to still exists.
    auto opened = harness::GlTarget::open(static_cast<int>(v.rect.GetWidth()), static_cast<int>(v.rect.GetHeight()));
    if (!opened) GTEST_SKIP() << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    Panel p;
    p.rect = v.rect;
    if (v.rig == 1) {
      rig::Rig r = rig::starter(rig::Instrument::guitar, "crunch");
      r.name = "Crunch from Song";
      r.report = report(84, 0.62);
      r.target = "t";
      p.set(r);
    } else if (v.rig == 2) {
      p.set(nam_rig(true));
    }
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    // The first frame sends the list request, the second takes the reply and the third, drawn with
    // the rows in place, is the one rendered.
    s.frame(draw);
    json::Value reply = rigs_reply();
    // The name matches the one nam_rig() gives its rig, which is what makes this row the one in
    // use in the rigs view.
    reply["user_rigs"].push_back({{"name", "linear"}, {"instrument", "guitar"}, {"voicing", "crunch"},
                                  {"nam", "Linear, 32 taps"}, {"captured", false}});
    p.host.replies.insert_or_assign(RIGS_KEY, host::Reply{reply});
    s.frame(draw);
    // Magenta is the clear colour, so any area the panel fails to paint stands out in the picture
    // and the corner pixel check fails.
    gl.render(s.frame(draw), rgb(255, 0, 255));
    EXPECT_EQ(gl.pixel(3, 3), rgb(0x08, 0x09, 0x0B)) << v.name;
    std::filesystem::create_directories(PLENVOR_ARTIFACTS);
    EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/tovrin_" + v.name + ".png").ok());
    if (v.rig == 2) {
      // The rig in use is marked in the list: the accent line at the row's left edge.
      EXPECT_EQ(gl.pixel(924, 339), rgb(0x9C, 0xE6, 0xEE));
    }
  }
}

}  // namespace
}  // namespace plenvor::panels::tovrin
