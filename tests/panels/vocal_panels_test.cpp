/*
 * Checks vocal and rhythm plugin panels and the functions behind them, in two ways. Helpers for
 * layout, texts, curves, smoothing and runs are called directly and compared with fixed results
 * or, for latency, with what the processors report. Panels are drawn in a GUI session against a
 * recording host: a test draws a frame, works out a control's place from the layout functions,
 * queues a click or drag and draws more frames until it is handled. Values the panel sends land in
 * the host, are copied into the snapshot before the next draw, and are what the expectations read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "dsp/tune/scales.h"
#include "fx/fx_panel.h"
#include "fx/tune/tune_panel.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "harness/gui_session.h"
#include "host/open_url.h"
#include "kit/freq_axis.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"
#include "param/position.h"
#include "support/scratch_file.h"

namespace plenvor::panels::fx {
namespace {

using test::FakeHost;
namespace vr = vocal_rhythm;

// One of the five panels drawn through the dispatcher with a recording host. The snapshot follows
// the host's values every frame, as the editor's does.
struct Panel {
  FakeHost host;
  model::Plugin snapshot;
  FxView view;
  FxUi state;
  // Matches the session size most tests open. A test with another size has to change both, or its
  // pointer positions miss the controls.
  ImRect rect{0, 0, 1040, 618};
  bool live = true;
  std::shared_ptr<model::Project> project = std::make_shared<model::Project>("test", 48000);

  explicit Panel(const char* kind) : host(kind) {
    snapshot.id = "plugin";
    snapshot.kind = kind;
  }
  void operator()(ui::Ui& ui) {
    // Rebuilt on each call, so a test may write host.values between frames and the next draw shows
    // it.
    snapshot.params = dsp::ParamMap(host.values.begin(), host.values.end());
    // ASSERT returns from this operator alone; the test body goes on after a failure here.
    ASSERT_TRUE(fx_panel(host, ui.cx, rect, "plugin", snapshot, view, state, 0, live, project, 0));
  }
  // The untagged sends, as "name=value" lists.
  std::vector<std::vector<host::NamedValue>> clicks() const {
    std::vector<std::vector<host::NamedValue>> out;
    // sends and tags run in parallel, entry i of one belonging to entry i of the other. Tests
    // therefore clear both together; clearing one would pair sends with the wrong tags.
    for (size_t i = 0; i < host.sends.size(); ++i)
      if (host.tags[i].empty()) out.push_back(host.sends[i]);
    return out;
  }
};

std::string temp_file(const std::string& name) {
  return plenvor::test::scratch_folder() + "plenvor_" + name;
}

TEST(VocalKit, LayoutSwitchesToTheWideFormAt780Points) {
  // The widths sit on both sides of the switch, 779 and 780. The requested side width of 250 is
  // taken in the wide form, while the narrow one gives 180 here.
  const vr::VocalLayout narrow = vr::layout_of(ImRect(0, 0, 779, 500), 250);
  const vr::VocalLayout wide = vr::layout_of(ImRect(0, 0, 780, 500), 250);
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.strip.GetHeight(), 72);
  EXPECT_EQ(narrow.strip.Min.x, 8);
  EXPECT_NEAR(narrow.side.GetWidth(), 180, 1e-4);
  EXPECT_EQ(narrow.knob, 64);
  EXPECT_TRUE(wide.wide);
  EXPECT_EQ(wide.strip.GetHeight(), 82);
  EXPECT_EQ(wide.side.GetWidth(), 250);
  EXPECT_EQ(wide.knob, 112);
  // A margin of 12 and gaps of 8 leave a right edge of 780 - 12 - 250 - 8 = 510 and a bottom of
  // 500 - 12 - 82 - 8 = 398.
  EXPECT_EQ(wide.main, ImRect(12, 12, 780 - 12 - 250 - 8, 500 - 12 - 82 - 8));
}

TEST(VocalKit, BeatAndNoteLabels) {
  // Four beats make a bar and one beat is a quarter note. A dot adds half the length: 0.75 is an
  // eighth (0.5) times 1.5, and 6 is a whole note (4) times 1.5. Lengths without a name fall back
  // to beats with two decimals.
  const struct {
    double beats;
    const char* text;
  } beats[] = {{4, "1 bar"},       {8, "2 bars"},    {1, "1/4"},   {1.0 / 3, "1/12"}, {0.75, "1/8."},
               {3, "1/2."},        {1.5, "1/4."},    {0.3, "0.30 beats"},              {0, "0.00 beats"},
               {0.0625, "1/64"},   {6, "1/1."}, {2.5, "2.50 beats"}, {12, "3 bars"}};
  for (const auto& c : beats) EXPECT_EQ(vr::beats_label(c.beats), c.text) << c.beats;
  EXPECT_EQ(vr::note_name(69), "A4");
  EXPECT_EQ(vr::note_name(60), "C4");
  // The octave rounds down below zero too: floor(-1 / 12) - 1 = -2.
  EXPECT_EQ(vr::note_name(-1), "B-2");
  EXPECT_EQ(vr::note_name(60.5f), "C#4");  // halves away from zero

  model::Plugin p;
  // A missing robot_note reads as 9. Values out of range are held at the ends, not wrapped: 14.6
  // gives 11, where wrapping 15 would give 3.
  EXPECT_EQ(vr::self_robot_note(p), 9);
  p.params["robot_note"] = 14.6;
  EXPECT_EQ(vr::self_robot_note(p), 11);
  p.params["robot_note"] = -3;
  EXPECT_EQ(vr::self_robot_note(p), 0);
}

TEST(VocalKit, HistoryCopyKeepsTheNewestLast) {
  dsp::TapRing ring(1024);
  // More values than the ring holds: the last 1024 remain, 477 to 1500.
  for (int i = 1; i <= 1500; ++i) ring.write(static_cast<float>(i));
  std::vector<float> out;
  vr::hist_into(ring, 600, out);
  ASSERT_EQ(out.size(), 600u);
  EXPECT_EQ(out.front(), 901);
  EXPECT_EQ(out.back(), 1500);
  // Asking for more than the ring has fills the front with zeros: 2000 - 1024 = 976 of them, so
  // index 975 is the last zero and 976 holds the oldest kept value.
  vr::hist_into(ring, 2000, out);
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_EQ(out[975], 0);
  EXPECT_EQ(out[976], 477);
  EXPECT_EQ(out.back(), 1500);
}

TEST(VocalKit, ScratchBuffersKeepTheirCapacity) {
  harness::Session s;
  const ImGuiID id = 42;
  vr::Scratch first = vr::scratch_take(s.cx(), id);
  EXPECT_TRUE(first.a.empty());
  first.a.resize(900, 1.0f);
  // The address is compared after the round trip. The same pointer means the buffer was moved in
  // and out, so its memory can be reused without a new allocation.
  const float* data = first.a.data();
  vr::scratch_put(s.cx(), id, std::move(first));
  vr::Scratch again = vr::scratch_take(s.cx(), id);
  EXPECT_EQ(again.a.data(), data);
  EXPECT_EQ(again.a.size(), 900u);
  // Taken out, the memory holds empty buffers until they are put back.
  EXPECT_TRUE(vr::scratch_take(s.cx(), id).a.empty());
}

TEST(HalftimePanel, ReadCurveBreaksAtJumps) {
  const struct {
    int mode;
    double ratio;
    size_t lines;
  } cases[] = {
      {1, 0.5 / 4, 8},   // stutter, 8 slices: 8 rising lines
      {1, 0.25 / 4, 1},  // 16 slices: each drop about 0.06, one zig-zag
      {0, 0.25 / 4, 1},  // halftime: one straight line
      {3, 0.25 / 4, 1},  // tape stop
      {2, 0.5 / 4, 8},   // reverse: each slice read backwards
  };
  // Drops of about 0.06 stay within one line while the larger ones of the 8-slice cases break it,
  // so the limit for a break lies between them.
  for (const auto& c : cases) EXPECT_EQ(vr::halftime_curve(c.mode, c.ratio).size(), c.lines) << c.mode << " " << c.ratio;
  const auto straight = vr::halftime_curve(0, 0.0625).front();
  EXPECT_EQ(straight.front(), ImVec2(0, 0));
  // At half speed the read position has covered half the window when the window ends.
  EXPECT_EQ(straight.back(), ImVec2(1, 0.5f));
}

TEST(VoicePanel, TextsOfPitchKeyAndLatency) {
  // Values that round to nothing lose sign and decimals. With the robot on, the note name replaces
  // the shift, 9 being A.
  EXPECT_EQ(vr::voice_pitch_text(0.004, false, 9), "0 st");
  EXPECT_EQ(vr::voice_pitch_text(-12, false, 9), "-12.0 st");
  EXPECT_EQ(vr::voice_pitch_text(3, false, 9), "+3.0 st");
  EXPECT_EQ(vr::voice_pitch_text(3, true, 9), "ROBOT A");
  // The third argument picks the source: 1 takes the project's texts, 0 the key and scale numbers.
  // Key 14 is held at 11 and reads B, where wrapping would give D; 2.5 rounds up to 3, D#.
  EXPECT_EQ(vr::voice_key_caption(0, 0, 1, "C", "major"), "KEY C MAJOR");
  EXPECT_EQ(vr::voice_key_caption(14, 13, 0, "C", "major"), "KEY B MELODIC MINOR");
  EXPECT_EQ(vr::voice_key_caption(2.5, 1, 0, "C", "major"), "KEY D# MINOR");
}

// The captions agree with the latency the processors report for the same settings.
TEST(VocalPanels, LatencyCaptionsMatchTheProcessors) {
  for (const float sr : {44100.0f, 48000.0f, 96000.0f}) {
    for (const double mode : {0.0, 1.0}) {
      for (const double voice : {0.0, 1.0, 2.0, 3.0}) {
        dsp::ParamMap params{{"mode", mode}, {"voice", voice}};
        dsp::ProcessorBox p = dsp::create("voice");
        p->prepare(sr, 256);
        p->set_params(params);
        // Read after prepare and set_params, so the figure belongs to this rate, mode and voice.
        const uint32_t samples = p->latency();
        const std::string expected =
            samples == 0 ? "NO LATENCY"
                         : "LOOK-AHEAD " + std::to_string(std::lround(samples * 1000.0 / sr)) + " MS";
        EXPECT_EQ(vr::voice_latency_caption(params, sr), expected) << sr << " " << mode << " " << voice;
        // For the two modes tried, the mode alone decides whether there is latency; the voice must
        // not change that.
        EXPECT_EQ(mode == 0, samples == 0);
      }
    }
    dsp::ProcessorBox r = dsp::create("resonance");
    r->prepare(sr, 256);
    r->set_params({});
    // The space after the middle dot's bytes also ends the hex escape. A C straight after \xB7
    // would be read as one more hex digit.
    EXPECT_EQ(vr::resonance_latency_caption(sr),
              "LATENCY " + std::to_string(std::lround(r->latency() * 1000.0 / sr)) + " MS \xC2\xB7 COMPENSATED")
        << sr;
  }
  // Fixed texts catch a change that moves caption and processor together. The same 21 ms is about
  // 1000 samples at 48000 and about 2000 at 96000, so the sample count has to grow with the rate.
  EXPECT_EQ(vr::resonance_latency_caption(48000), "LATENCY 21 MS \xC2\xB7 COMPENSATED");
  EXPECT_EQ(vr::resonance_latency_caption(44100), "LATENCY 23 MS \xC2\xB7 COMPENSATED");
  EXPECT_EQ(vr::resonance_latency_caption(96000), "LATENCY 21 MS \xC2\xB7 COMPENSATED");
}

TEST(VoicePanel, PitchTracesBreakAtGapsJumpsAndTheViewsEdge) {
  std::vector<std::pair<size_t, size_t>> seg;
  // Zero marks an unvoiced sample. Result pairs are a first index and one past the last, so {5, 7}
  // and {7, 9} meet at the jump from 62.2 to 64 without losing a sample.
  const std::vector<float> v = {60, 60.5f, 0, 61, 0, 62, 62.2f, 64, 64.1f, 90, 90, 60, 60};
  vr::voice_segments(v, 50, 70, seg);
  // A single voiced sample draws nothing; the jump of 1.8 semitones breaks the line; values
  // more than two semitones out of view are left out.
  EXPECT_EQ(seg, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {5, 7}, {7, 9}, {11, 13}}));
}

TEST(ResonancePanel, CutsRiseQuicklyAndFallAtThirtyDbPerSecond) {
  std::vector<float> shown = {0, 10, 5, -2};
  const std::vector<float> frame = {12, 0, 5, 0};
  // With 0.01 s the rise covers 40 * 0.01 = 0.4 of the distance, and the fall is limited to 30 *
  // 0.01 = 0.3 dB. The last value goes from -2 to -2 + 0.4 * 2 = -1.2.
  vr::smooth_cuts(shown, frame, 0.01f);
  EXPECT_NEAR(shown[0], 12 * 0.4f, 1e-5);  // 40 per second of the distance
  EXPECT_NEAR(shown[1], 9.7f, 1e-5);       // at most 30 dB per second down
  EXPECT_EQ(shown[2], 5);
  EXPECT_NEAR(shown[3], -1.2f, 1e-5);  // below the frame: rises like any value
  // An empty frame counts as no cut, so the values head for zero. In 0.1 s the fall may be 3 dB,
  // just enough for the 3. The rise factor would be 4 and has to stop at 1, or -1 would shoot past
  // zero to 3.
  std::vector<float> idle = {0.2f, 3, -1};
  vr::smooth_cuts(idle, {}, 0.1f);
  EXPECT_EQ(idle[0], 0);
  EXPECT_NEAR(idle[1], 0, 1e-6);
  EXPECT_NEAR(idle[2], 0, 1e-6);
}

TEST(TunePanel, TextsStatesAndRuns) {
  EXPECT_EQ(tune::note_name(60), "C4");
  EXPECT_EQ(tune::note_name(69), "A4");
  EXPECT_EQ(tune::note_name(61), "C#4");
  const struct {
    float v;
    const char* text;
  } cents[] = {{12.5f, "+12.5"}, {-3, "-3"}, {12.345678f, "+12.3"}, {-0.96f, "-1"}, {49.99f, "+50"}};
  for (const auto& c : cents) EXPECT_EQ(tune::signed_tenths(c.v), c.text) << c.v;
  // A click steps on (1) to off (0) to bypass (2) and back to on.
  EXPECT_EQ(tune::next_state(1), 0);
  EXPECT_EQ(tune::next_state(0), 2);
  EXPECT_EQ(tune::next_state(2), 1);

  std::vector<std::pair<size_t, size_t>> out;
  const std::vector<float> v = {0, 60, 0, 61, 61, 0, 62};
  // Runs are half-open index pairs. Unlike the voice traces, a run of one entry is kept, and one
  // that reaches the end is closed at the size.
  tune::runs(v.size(), [&](size_t i) { return v[i] > 1; }, out);
  EXPECT_EQ(out, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {3, 5}, {6, 7}}));
}

TEST(TunePanel, NoteReadoutHoldsAndEases) {
  tune::Display d;
  // After the display come voiced, sung note, target note, move and seconds since the last frame.
  // The cents are the distance from the target: (60.2 - 60) * 100 = 20.
  tune::step_readout(d, true, 60.2f, 60, 15, 1.0f / 60);
  EXPECT_EQ(d.note, 60);
  EXPECT_NEAR(d.cents, 20, 1e-3);  // the first voiced frame shows the cents at once
  EXPECT_EQ(d.move, 15);
  // 14 * 0.05 = 0.7 of the way from 20 to 0 leaves 6 cents.
  tune::step_readout(d, true, 60.0f, 60, 0, 0.05f);
  EXPECT_NEAR(d.cents, 20 - 0.7f * 20, 1e-3);  // eases at 14 per second
  for (int i = 0; i < 8; ++i) tune::step_readout(d, false, 0, 0, 0, 0.05f);
  EXPECT_NEAR(d.hold, 0.05f, 1e-5);  // 0.45 s of hold, 0.4 s gone
  tune::step_readout(d, false, 0, 0, 0, 0.05f);
  EXPECT_EQ(d.hold, 0);
  tune::step_readout(d, true, 64.3f, 0, 0, 0.05f);  // no target: the sung note rounded
  EXPECT_EQ(d.note, 64);
  EXPECT_NEAR(d.cents, 30, 1e-3);  // the hold had expired: at once
}

// Clicks on the tune's keys cycle on, off and bypass and turn the scale into Custom.
TEST(TunePanel, KeyClicksSendTheWholeMask) {
  harness::Session s(ImVec2(1040, 618));
  Panel panel("tune");
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  // The panel is drawn once before any input, so it exists when the first click arrives.
  s.frame(draw);
  const tune::TuneLayout l = tune::tune_layout(panel.rect);
  // Keys have equal widths and count semitones from C at index 0.
  const auto key_centre = [&](int i) {
    return ImVec2(l.keys.Min.x + (static_cast<float>(i) + 0.4f) * l.key_w, l.keys.GetCenter().y);
  };
  // Following the project (C major): D is on, so a click turns it off; C# is off -> bypass.
  const struct {
    int key;
    uint8_t state;
  } steps[] = {{2, 0}, {1, 2}, {1, 1}, {2, 2}};
  // Starts as C major and collects the clicks. Each step builds on the mask the previous one sent,
  // because the snapshot takes it back from the host.
  dsp::tune::NoteMask expected = dsp::tune::mask_of(0, 0);
  for (const auto& step : steps) {
    panel.host.sends.clear(), panel.host.tags.clear();
    s.click(key_centre(step.key));
    // Press and release are fed in separate frames, so a click needs two.
    s.frame(draw);
    s.frame(draw);
    expected[step.key] = step.state;
    const auto clicks = panel.clicks();
    ASSERT_EQ(clicks.size(), 1u) << step.key;
    std::map<std::string, double> sent(clicks[0].begin(), clicks[0].end());
    // Twelve notes plus follow_project, key and scale. The size is checked before the lookups
    // because operator[] adds a missing name with the value 0.
    EXPECT_EQ(sent.size(), 15u);
    EXPECT_EQ(sent["follow_project"], 0);
    EXPECT_EQ(sent["key"], 0);
    EXPECT_EQ(sent["scale"], 13);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sent[std::string(dsp::tune::NOTE_PARAMS[i])], expected[i]) << i;
  }

  // The HARD TUNE switch.
  panel.host.sends.clear(), panel.host.tags.clear();
  s.click(ImVec2(l.keys_end + 9 + l.button / 2, l.keys.GetCenter().y));
  s.settle(draw);
  EXPECT_EQ(panel.host.values["hard_tune"], 1);
}

// Without project texts that name a key, the keys show the key parameter in the chromatic
// scale; a click freezes that key.
TEST(TunePanel, FallbackKeyIsFrozenByAClick) {
  harness::Session s(ImVec2(1040, 618));
  Panel panel("tune");
  panel.project->key = "";
  panel.project->scale = "";
  // 5 is F, counted in semitones from C. The click below is on C, so a sent key of 5 comes from
  // this parameter and not from the clicked key.
  panel.host.values["key"] = 5;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  const tune::TuneLayout l = tune::tune_layout(panel.rect);
  s.click(ImVec2(l.keys.Min.x + 0.4f * l.key_w, l.keys.GetCenter().y));
  s.frame(draw);
  s.frame(draw);
  const auto clicks = panel.clicks();
  ASSERT_EQ(clicks.size(), 1u);
  std::map<std::string, double> sent(clicks[0].begin(), clicks[0].end());
  EXPECT_EQ(sent["key"], 5);
  EXPECT_EQ(sent["note_c"], 0);  // chromatic: every note was on
  for (int i = 1; i < 12; ++i) EXPECT_EQ(sent[std::string(dsp::tune::NOTE_PARAMS[i])], 1);
}

TEST(RiderPanel, LevelLinesFollowThePointer) {
  // A panel whose level region is 264 points high: 4 points per dB.
  const struct {
    // Downwards is positive and lowers the level: 40 points / 4 = 10 dB. With Shift the pointer
    // counts a quarter, so the same 40 points give 2.5 dB.
    float dy;
    bool fine;
    double change;
  } cases[] = {{1, false, -0.25}, {1, true, -0.0625}, {40, false, -10}, {-20, false, 5}, {40, true, -2.5}};
  for (const auto& c : cases) {
    // The height is chosen for the 264 points: main runs from 12 to 536.5 - 102 = 434.5, its top
    // line is at 33, and 0.66 * 401.5 - 1 is 263.99.
    harness::Session s(ImVec2(1040, 536.5f));
    Panel panel("rider");
    panel.rect = ImRect(0, 0, 1040, 536.5f);
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    // 170 is the side width used for these panels. It has to agree with the panel's own layout, or
    // the points worked out below miss the controls.
    const vr::VocalLayout l = vr::layout_of(panel.rect, 170);
    const float top = l.main.Min.y + 21, split = l.main.Max.y - (l.main.Max.y - top) * 0.34f;
    ASSERT_NEAR(split - 1 - top, 264, 0.02);
    const double start = panel.host.values["target_db"];
    // The region spans 66 dB with 0 at the top, so a level of -33 lies 132 points above the
    // bottom. The drag has to start on the line itself.
    const float y = split - 1 - static_cast<float>((start + 66) / 66) * 264;
    if (c.fine) s.modifiers({.shift = true});
    s.drag(ImVec2(l.main.GetCenter().x, y), ImVec2(l.main.GetCenter().x, y + c.dy), 4, draw);
    // Extra frames let the release be handled; without it the log would not end with the closing
    // entry.
    for (int i = 0; i < 5; ++i) s.frame(draw);
    // Quantised to 0.1 dB.
    EXPECT_NEAR(panel.host.values["target_db"], start + c.change, 0.05 + 1e-9) << c.dy << " " << c.fine;
    // The host sees one gesture that opens before the first value and closes after the last.
    EXPECT_EQ(panel.host.log.front(), "begin target_db");
    EXPECT_EQ(panel.host.log.back(), "end target_db");
  }
}

TEST(RiderPanel, LinkRunsTheOpenerOnceWithOneAddress) {
  const std::string out = temp_file("rider_link_args");
  const std::string script = temp_file("rider_opener.sh");
  // The script appends, so output left by an earlier run would be counted as another call.
  std::filesystem::remove(out);
  // Writes the number of arguments and then each one on its own line. Appending makes a second
  // start visible as extra lines.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << out << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // With no opener set in code, the one named in the environment is used.
  host::set_url_opener(std::nullopt);
  setenv("PLENVOR_URL_OPENER", script.c_str(), 1);

  harness::Session s(ImVec2(1040, 618));
  Panel panel("rider");
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  const vr::VocalLayout l = vr::layout_of(panel.rect, 170);
  s.click(ImVec2(l.side.GetCenter().x, l.side.Max.y - 16));
  s.frame(draw);
  s.frame(draw);
  std::string all;
  // The script runs apart from the test, so its output is polled for up to 200 * 10 ms = 2 s.
  for (int i = 0; i < 200 && all.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    all.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A further wait and a fresh read give a wrongly repeated start time to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::ifstream in(out);
  all.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The variable belongs to the whole process and would otherwise reach later tests.
  unsetenv("PLENVOR_URL_OPENER");
  EXPECT_EQ(all, "1\n" + std::string(vr::RIDER_LINK) + "\n");
  EXPECT_EQ(vr::RIDER_LINK.substr(0, 8), "https://");
  // Opening the link is not a parameter change.
  EXPECT_TRUE(panel.host.sends.empty());
}

TEST(HalftimePanel, PatternCellsAndModeSwitches) {
  harness::Session s(ImVec2(1040, 618));
  Panel panel("halftime");
  // 136 is 128 + 8, bits 3 and 7. Clicking the first cell sets bit 0 and leaves the others: 137.
  panel.host.values["pattern"] = 136;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  const vr::VocalLayout l = vr::layout_of(panel.rect, 170);
  // Eight cells share the width right of a 64-point margin.
  const float q = (l.main.GetWidth() - 64) / 8;
  // Middle of the lowest 30 points of main, 15 above its bottom edge.
  const float band = (l.main.Max.y - 38 + 8 + l.main.Max.y) / 2;
  s.click(ImVec2(l.main.Min.x + 64 + q / 2, band));
  s.frame(draw);
  s.frame(draw);
  ASSERT_EQ(panel.clicks().size(), 1u);
  EXPECT_EQ(panel.clicks()[0], (std::vector<host::NamedValue>{{"pattern", 137}}));

  // The selected mode's switch sends nothing; another one sends its mode.
  const float hb = std::clamp(((l.side.Max.y - 8) - (l.side.Min.y + 8) - 16) / 4 - 6, 20.0f, 44.0f);
  const auto mode_at = [&](int j) {
    return ImVec2(l.side.GetCenter().x, l.side.Min.y + 22 + static_cast<float>(j) * (hb + 6) + hb / 2);
  };
  panel.host.sends.clear(), panel.host.tags.clear();
  s.click(mode_at(0));
  s.frame(draw);
  s.frame(draw);
  EXPECT_TRUE(panel.host.sends.empty());
  s.click(mode_at(2));
  s.frame(draw);
  s.frame(draw);
  ASSERT_EQ(panel.clicks().size(), 1u);
  EXPECT_EQ(panel.clicks()[0], (std::vector<host::NamedValue>{{"mode", 2}}));
}

TEST(VocalKit, HeroAndStepKnobsKeepTheirTravel) {
  {
    // The depth knob: 26 points up is a tenth of the range on the parameter's positions.
    harness::Session s(ImVec2(1040, 618));
    Panel panel("resonance");
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    const vr::VocalLayout l = vr::layout_of(panel.rect, 170);
    const ImRect cell(l.side.Min.x, l.side.Min.y, l.side.Max.x, l.side.Max.y - 54);
    // The knob shrinks with its cell but stays at least 36 points across, so the centre has to be
    // worked out from the size actually drawn.
    const float d = std::max(std::min(l.knob, cell.GetHeight() - 60), 36.0f);
    const ImVec2 centre(cell.GetCenter().x, cell.Min.y + 46 + d / 2);
    const dsp::ParamSpec* spec = panel.host.spec("depth_db");
    ASSERT_NE(spec, nullptr);
    const double start = panel.host.values["depth_db"];
    s.drag(centre, ImVec2(centre.x, centre.y - 26), 4, draw);
    for (int i = 0; i < 5; ++i) s.frame(draw);
    // Compared as positions from 0 to 1, because the travel is defined on those and not on
    // decibels.
    EXPECT_NEAR(param::norm_of(*spec, panel.host.values["depth_db"]) - param::norm_of(*spec, start), 0.1, 0.01);
  }
  {
    // The window knob: 22 points a step through the list of lengths.
    harness::Session s(ImVec2(1040, 618));
    Panel panel("halftime");
    const auto draw = [&](ui::Ui& ui) { panel(ui); };
    s.frame(draw);
    const vr::VocalLayout l = vr::layout_of(panel.rect, 170);
    const ImRect& t = l.strip;
    // A strip wider than about 377 points puts 98 / width under 0.26, so the lower limit applies.
    const float f = std::clamp((80.0f + 18) / t.GetWidth(), 0.26f, 0.4f);
    // The rest of the strip is split into four columns; an eighth of it reaches the middle of the
    // first.
    const ImVec2 centre(t.Min.x + f * t.GetWidth() + (1 - f) * t.GetWidth() / 8, t.Min.y + 8 + l.row_h / 2 + 2);
    EXPECT_EQ(panel.host.values["length_beats"], 4);
    // 44 points up are two steps, and the 66 down that follow are three. The second drag starts
    // from the value the first one left.
    s.drag(centre, ImVec2(centre.x, centre.y - 44), 4, draw);
    for (int i = 0; i < 5; ++i) s.frame(draw);
    EXPECT_EQ(panel.host.values["length_beats"], 8);  // 4 -> 6 -> 8
    s.drag(centre, ImVec2(centre.x, centre.y + 66), 4, draw);
    for (int i = 0; i < 5; ++i) s.frame(draw);
    EXPECT_EQ(panel.host.values["length_beats"], 3);  // 8 -> 6 -> 4 -> 3
  }
}

TEST(ResonancePanel, FocusHandlesFollowTheAxis) {
  harness::Session s(ImVec2(1040, 618));
  Panel panel("resonance");
  panel.host.values["low_hz"] = 200;
  panel.host.values["high_hz"] = 8000;
  const auto draw = [&](ui::Ui& ui) { panel(ui); };
  s.frame(draw);
  const vr::VocalLayout l = vr::layout_of(panel.rect, 170);
  // Has to match the axis the panel draws, from 20 to 20000 Hz, as x_of places the pointer on the
  // handles.
  const kit::FreqAxis axis{l.main.Min.x, l.main.Min.y + 21, l.main.Max.x, l.main.Max.y, 20, 20000};
  const float y = l.main.GetCenter().y;
  s.drag(ImVec2(axis.x_of(200), y), ImVec2(axis.x_of(400), y), 5, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);
  // The tolerances are one percent of the target, 4 at 400 and 40 at 4000, since a fixed width in
  // Hz would not suit both handles.
  EXPECT_NEAR(panel.host.values["low_hz"], 400, 4);
  s.drag(ImVec2(axis.x_of(8000), y), ImVec2(axis.x_of(4000), y), 5, draw);
  for (int i = 0; i < 5; ++i) s.frame(draw);
  EXPECT_NEAR(panel.host.values["high_hz"], 4000, 40);
  EXPECT_NEAR(panel.host.values["low_hz"], 400, 4);  // the other handle stays
}

}  // namespace
}  // namespace plenvor::panels::fx
