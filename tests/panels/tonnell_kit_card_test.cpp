// The drum-kit panel's kit card and mic mixer on a generated two-mic kit whose mix calibrates the
// kit level (the knob edits the value heard, and sends the setting that gives it; Raw sends it as
// it is), mic knobs and mute switches sending "tonnell_mic_set", the value texts, the card for a
// kit that is not installed, and the song-to-kit job's replies, polling and link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/tonnell/library/install.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "host/open_url.h"
#include "panels/fake_host.h"
#include "panels/tonnell_kits.h"
#include "support/scratch_file.h"
#include "tonnell/kit_card.h"
#include "tonnell/knobs.h"
#include "tonnell/missing_card.h"
#include "tonnell/paint.h"
#include "tonnell/panel.h"
#include "tonnell/song_job.h"

namespace plenvor::panels::tonnell {
namespace {

namespace fs = std::filesystem;
namespace st = dsp::tonnell::state;
using test::FakeHost;
using theme::rgb;

const ImVec2 SIZE(1280, 800);

// Two mics, "main" and "room" (the room mic 6 dB down in the kit's own values), and one mix that
// sets the kit level to -1 dB.
fs::path two_mic_kit(const test::TonnellKits& kits) {
  const fs::path dir = kits.kit("oak", 4, 2);
  std::ofstream(dir / "kit.json") << R"({"id": "oak", "name": "Oak", "mics": ["main", "room"],
    "pads": [{"note": 36, "name": "Kick", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav", "room": "a.wav"}}]}]}],
    "mix": {"room": {"level_db": -6}},
    "mixes": [{"name": "Tight", "bus": {"level_db": -1}}]})";
  return dir;
}

struct Panel {
  FakeHost host{"tonnell"};
  TonnellState st;
  model::Plugin plugin;
  harness::Session s{SIZE};
  double now = 100;

  explicit Panel(std::optional<std::string> state) {
    plugin.kind = "tonnell";
    plugin.state = std::move(state);
  }
  void operator()(ui::Ui& ui) {
    now += 1.0 / 60;
    panel(Frame{host, ui, "plugin", now, 48000, nullptr}, ImRect(ImVec2(0, 0), SIZE), plugin, st);
  }
  auto draw() {
    return [this](ui::Ui& ui) { (*this)(ui); };
  }
  // Frames until the view of the present state has arrived.
  void settle() {
    s.frame(draw());  // starts a derivation when one is due
    for (int i = 0; i < 2000 && (!st.derived.arrived || st.derived.running); ++i) {
      s.frame(draw());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(st.derived.arrived);
    s.frame(draw());
  }
  void set_state(const st::State& state) {
    plugin.state = state.encode();
    st.derived.time = -1e300;  // derive again at once
    settle();
  }
  // A press at `from`, moves through `path` one a frame, and the release.
  void drag(ImVec2 from, std::initializer_list<ImVec2> path) {
    s.move(from);
    s.frame(draw());
    s.press();
    s.frame(draw());
    for (const ImVec2 p : path) {
      s.move(p);
      s.frame(draw());
      s.frame(draw());
    }
    s.release();
    s.frame(draw());
  }
  void double_click(ImVec2 at) {
    s.move(at);
    s.frame(draw());
    s.press(), s.release(), s.press(), s.release();
    s.settle(draw());
  }
  std::vector<FakeHost::Request> commands(std::string_view name) const {
    std::vector<FakeHost::Request> out;
    for (const auto& c : host.commands)
      if (c.name == name) out.push_back(c);
    return out;
  }
};

st::State oak_state(const fs::path& dir) {
  st::State s;
  s.kit = dir.string();
  s.kit_id = "oak";
  return s;
}

// The kit card's LEVEL knob: the first of the bus row.
ImVec2 level_knob(const Layout& l) {
  const float a = l.kit_card.Min.x + 8, D = l.kit_card.GetWidth() - 16;
  return ImVec2(a + (D - 24) / 7 * 0.5f, l.kit_card.Min.y + 41);
}

TEST(TonnellKitCard, TheLevelKnobEditsTheValueHeardOverTheMixCalibration) {
  test::TonnellKits kits;
  const fs::path dir = two_mic_kit(kits);
  Panel p(oak_state(dir).encode());
  p.settle();
  const Layout l = layout_of(ImRect(ImVec2(0, 0), SIZE), 2);
  const ImVec2 knob = level_knob(l);
  ASSERT_TRUE(p.st.derived.view->base);
  // Half the range upward from the -1 dB heard: 6 dB at most is heard, which the setting 4 gives.
  p.drag(knob, {ImVec2(knob.x, knob.y - 50), ImVec2(knob.x, knob.y - 95)});
  ASSERT_FALSE(p.host.sends.empty());
  EXPECT_EQ(p.host.sends.back(), (std::vector<host::NamedValue>{{"level_db", 4.0}}));
  EXPECT_EQ(p.host.tags.back().rfind("ui-", 0), 0u);
  EXPECT_EQ(p.host.log.front(), "begin level_db");
  EXPECT_EQ(p.host.log.back(), "end level_db");
  // A double-click puts the setting back on its default: the mix's own -1 dB is heard again.
  p.double_click(knob);
  EXPECT_EQ(p.host.sends.back(), (std::vector<host::NamedValue>{{"level_db", -3.0}}));
  EXPECT_EQ(p.host.tags.back(), "");

  // In Raw the dragged value is the setting itself.
  st::State raw = oak_state(dir);
  raw.raw = true;
  p.set_state(raw);
  ASSERT_TRUE(p.st.derived.view->base->raw);
  p.drag(knob, {ImVec2(knob.x, knob.y - 50), ImVec2(knob.x, knob.y - 95)});
  EXPECT_EQ(p.host.sends.back(), (std::vector<host::NamedValue>{{"level_db", 6.0}}));
}

TEST(TonnellKitCard, ADragBackToItsStartSendsTheStartAsItsFinalValue) {
  test::TonnellKits kits;
  Panel p(oak_state(two_mic_kit(kits)).encode());
  p.settle();
  const ImVec2 knob = level_knob(layout_of(ImRect(ImVec2(0, 0), SIZE), 2));
  p.drag(knob, {ImVec2(knob.x, knob.y - 40), ImVec2(knob.x, knob.y - 60), knob});
  ASSERT_GE(p.host.sends.size(), 2u);
  EXPECT_NE(p.host.sends.front()[0].second, -3.0);  // live values went out on the way
  EXPECT_EQ(p.host.sends.back(), (std::vector<host::NamedValue>{{"level_db", -3.0}}));
  EXPECT_EQ(p.host.tags.front(), p.host.tags.back());  // one gesture
}

TEST(TonnellKitCard, TheChangedMarkFollowsTheSetting) {
  test::TonnellKits kits;
  Panel p(oak_state(two_mic_kit(kits)).encode());
  auto opened = harness::GlTarget::open(static_cast<int>(SIZE.x), static_cast<int>(SIZE.y));
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(p.s.cx());
  p.settle();
  const ImVec2 knob = level_knob(layout_of(ImRect(ImVec2(0, 0), SIZE), 2));
  const auto dot = [&] {
    gl.render(p.s.frame(p.draw()), rgb(255, 0, 255));
    return gl.pixel(static_cast<int>(knob.x + 15), static_cast<int>(knob.y - 15));
  };
  EXPECT_NE(dot(), rgb(0xF2, 0xB5, 0x44));
  p.host.values["level_db"] = -2;
  EXPECT_EQ(dot(), rgb(0xF2, 0xB5, 0x44));
  fs::create_directories(PLENVOR_ARTIFACTS);
  EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/tonnell_kit_card.png").ok());
}

struct MixerColumn {
  ImVec2 level, mute;
};
MixerColumn mixer_column(size_t k, size_t n) {
  const ImRect m = layout_of(ImRect(ImVec2(0, 0), SIZE), n).mixer;
  const float a = m.Min.x + 8, c = (m.GetWidth() - 16) / static_cast<float>(n), t = m.Min.y + 24;
  const float d = mixer_knob(c, m.Max.y - 6 - t);
  const float X = a + c * static_cast<float>(k);
  return {ImVec2(X + 0.3f * c, t + 26 + d / 2), ImVec2(X + c - 19, t + 8)};
}

TEST(TonnellMicMixer, KnobsAndMuteSwitchesSendMicSets) {
  test::TonnellKits kits;
  const fs::path dir = two_mic_kit(kits);
  Panel p(oak_state(dir).encode());
  p.settle();
  const MixerColumn room = mixer_column(1, 2);
  // A tenth of the 72 dB range upward from the kit's -6 dB.
  p.drag(room.level, {ImVec2(room.level.x, room.level.y - 10), ImVec2(room.level.x, room.level.y - 19)});
  auto sets = p.commands("tonnell_mic_set");
  ASSERT_FALSE(sets.empty());
  const json::Value& last = sets.back().args;
  EXPECT_EQ(last["track"], "plugin");
  EXPECT_EQ(last["mic"], "room");
  EXPECT_NEAR(last["level_db"].get<double>(), 1.2, 1e-9);
  EXPECT_EQ(last["gesture"], sets.front().args["gesture"]);
  EXPECT_FALSE(last.contains("pan"));
  // A double-click asks for the kit's own level, outside any gesture.
  p.double_click(room.level);
  sets = p.commands("tonnell_mic_set");
  EXPECT_EQ(sets.back().args, (json::Value{{"track", "plugin"}, {"mic", "room"}, {"level_db", -6.0}}));

  p.s.click(room.mute);
  p.s.settle(p.draw());
  EXPECT_EQ(p.commands("tonnell_mic_set").back().args,
            (json::Value{{"track", "plugin"}, {"mic", "room"}, {"mute", true}}));
  // Once the state holds the mute, the switch unmutes.
  st::State muted = oak_state(dir);
  muted.mics["room"]["mute"] = 1;
  p.set_state(muted);
  p.s.click(room.mute);
  p.s.settle(p.draw());
  EXPECT_EQ(p.commands("tonnell_mic_set").back().args["mute"], false);
}

TEST(TonnellKitCard, ValueTexts) {
  const struct {
    std::string got, want;
  } cases[] = {
      {mic_text(MIC_LEVEL, 0.04), "0.0 dB"},
      {mic_text(MIC_LEVEL, 3), "+3.0 dB"},
      {mic_text(MIC_LEVEL, -12.26), "-12.3 dB"},
      {mic_text(MIC_PAN, -0.25), "L25"},
      {mic_text(MIC_PAN, 0.004), "C"},
      {mic_text(MIC_PAN, 1), "R100"},
      {missing_size(0, 0), "starting"},
      {missing_size(3 << 20, 0), "3 MB"},
      {missing_size(3 << 20, 12 << 20), "3 / 12 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // Narrow columns keep knobs of 22 points.
  EXPECT_EQ(mixer_knob(40, 100), 22);
  EXPECT_EQ(mixer_knob(400, 120), 38);
}

TEST(TonnellMissingKit, TextsAndProgressByStage) {
  dsp::tonnell::Missing m;
  m.id = "pine";
  m.name = "Pine Kit";
  const struct {
    std::string stage;
    uint64_t bytes, total;
    std::string title;
    float progress;
  } cases[] = {
      {"waiting", 0, 0, "Getting Pine Kit\u2026", 0},
      {"downloading", 0, 100, "Getting Pine Kit\u2026", 0},
      {"downloading", 150, 100, "Getting Pine Kit\u2026", 1},
      {"downloading", 25, 100, "Getting Pine Kit\u2026", 0.25f},
      {"verifying", 0, 0, "Checking Pine Kit\u2026", 1},
      {"unpacking", 0, 0, "Unpacking Pine Kit\u2026", 1},
      {"done", 0, 0, "Loading Pine Kit\u2026", 1},
      {"unavailable", 0, 0, "Pine Kit isn't installed on this computer.", 1},
      {"failed", 0, 0, "Couldn't download Pine Kit. Check your connection.", 1},
  };
  for (const auto& c : cases) {
    m.stage = c.stage, m.bytes = c.bytes, m.total = c.total;
    EXPECT_EQ(missing_texts(m).title, c.title);
    EXPECT_FLOAT_EQ(missing_progress(m), c.progress) << c.stage;
  }
  m.starter = true;
  EXPECT_EQ(missing_texts(m).title, "Couldn't download the starter kit. Check your connection.");
  m.stage = "downloading";
  EXPECT_EQ(missing_texts(m).line, "Your first drum kit is downloading. It plays as soon as it lands.");
}

TEST(TonnellMissingKit, TheCardFollowsTheInstallationAndOffersRetryAndBrowse) {
  test::TonnellKits kits;  // its packs folder holds no index: an installation fails at once
  st::State s;
  s.kit_id = "birch";
  Panel p(s.encode());
  auto opened = harness::GlTarget::open(static_cast<int>(SIZE.x), static_cast<int>(SIZE.y));
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(p.s.cx());
  p.settle();
  ASSERT_TRUE(p.st.derived.view->missing);
  // Nothing asked yet: the card waits with an empty well.
  const Layout l = layout_of(ImRect(ImVec2(0, 0), SIZE), 0);
  const ImVec2 c = l.body.GetCenter();
  const ImRect card(c.x - 230, c.y - 66, c.x + 230, c.y + 66);
  gl.render(p.s.frame(p.draw()), rgb(255, 0, 255));
  EXPECT_TRUE(p.s.cx().repaint_requested());
  EXPECT_EQ(gl.pixel(static_cast<int>(c.x), static_cast<int>(card.Min.y + 4)), rgb(0x10, 0x12, 0x15));
  EXPECT_EQ(gl.pixel(static_cast<int>(card.Min.x + 30), static_cast<int>(card.Max.y - 16 - 22)),
            rgb(0x0D, 0x0E, 0x10));

  dsp::tonnell::library::ensure_download("birch");
  for (int i = 0; i < 500 && dsp::tonnell::missing_now("birch").stage != "failed"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(dsp::tonnell::missing_now("birch").stage, "failed");
  gl.render(p.s.frame(p.draw()), rgb(255, 0, 255));
  fs::create_directories(PLENVOR_ARTIFACTS);
  EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/tonnell_missing_failed_panel.png").ok());
  const float button_y = card.Max.y - 16 - 16;
  p.s.click(ImVec2(card.Min.x + 18 + 48, button_y));
  p.s.settle(p.draw());
  EXPECT_EQ(p.commands("tonnell_pack_install").back().args, (json::Value{{"id", "birch"}, {"wait", false}}));
  EXPECT_FALSE(p.st.browser_open);
  p.s.click(ImVec2(card.Min.x + 18 + 96 + 8 + 56, button_y));
  p.s.settle(p.draw());
  EXPECT_TRUE(p.st.browser_open);
}

TEST(TonnellSongJob, RepliesPollingAndOutcomes) {
  test::TonnellKits kits;
  Panel p(std::nullopt);
  p.settle();
  const auto requests = [&](std::string_view key) {
    size_t n = 0;
    for (const auto& r : p.host.requests) n += r.key == key;
    return n;
  };
  p.host.replies.emplace("tn_pick_extract", host::Reply{json::Value("/songs/Night Drive.mp3")});
  p.s.frame(p.draw());
  ASSERT_TRUE(job_running(p.st.extract_job));
  EXPECT_EQ((*p.st.extract_job)["job"]["source"], "Night Drive");
  EXPECT_EQ(p.host.requests.back().args,
            (json::Value{
                {"file", "/songs/Night Drive.mp3"}, {"track", "plugin"}, {"wait", false}, {"hits", "auto"}}));
  // One status request after 0.35 s, and no other while it is out, however long it takes.
  for (int i = 0; i < 60; ++i) p.s.frame(p.draw());
  EXPECT_EQ(requests("tn_extract_status"), 1u);
  EXPECT_TRUE(p.st.extract_polling);
  json::Value running{
      {"job",
       {{"finished", false}, {"stage", "finding hits"}, {"progress", 0.5}, {"source", "Night Drive"}}}};
  p.host.replies.emplace("tn_extract_status", host::Reply{running});
  for (int i = 0; i < 30; ++i) p.s.frame(p.draw());
  EXPECT_EQ(requests("tn_extract_status"), 2u);
  EXPECT_EQ((*p.st.extract_job)["job"]["stage"], "finding hits");

  p.st.kits = json::Value::object();
  p.st.browser_open = true;
  json::Value made{
      {"job",
       {{"finished", true},
        {"name", "Night Kit"},
        {"kit", {{"pads", {{{"plays", "one"}}, {{"plays", "cycle"}}, json::Value::object()}}}}}}};
  p.host.replies.emplace("tn_extract_status", host::Reply{made});
  p.s.frame(p.draw());
  EXPECT_FALSE(p.st.extract_job);
  EXPECT_FALSE(p.st.browser_open);
  EXPECT_EQ(p.host.statuses.back(), "Made Night Kit: 3 pads, 1 play one hit, 2 cycle");

  // No engine makes kits from songs: the request's message reaches the status line.
  p.host.replies.emplace("tn_pick_extract", host::Reply{json::Value("/songs/b.wav")});
  p.s.frame(p.draw());
  p.host.replies.emplace("tn_extract", host::Reply{Error{"That lives in Plenvor"}});
  p.s.frame(p.draw());
  EXPECT_FALSE(p.st.extract_job);
  EXPECT_EQ(p.host.statuses.back(), "error: That lives in Plenvor");

  const struct {
    json::Value job;
    std::string text;
  } outcomes[] = {
      {json::Value::object(), "Made the kit: 0 pads, each cycles its hits"},
      {{{"name", "A"}, {"kit", {{"pads", {{{"plays", "one"}}, {{"plays", "one"}}}}}}},
       "Made A: 2 pads, each plays its best hit"},
      {{{"name", 5}, {"kit", {{"pads", "many"}}}}, "Made the kit: 0 pads, each cycles its hits"},
  };
  for (const auto& o : outcomes) EXPECT_EQ(job_made_text(o.job), o.text);
}

TEST(TonnellSongJob, TheLinkOpensTheCompanionPageAsOneArgument) {
  const std::string out = plenvor::test::scratch_file("tonnell", "opened.txt");
  const std::string opener = plenvor::test::scratch_file("tonnell", "opener.sh");
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << out << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  host::set_url_opener(opener);
  test::TonnellKits kits;
  Panel p(std::nullopt);
  p.settle();
  p.s.click(ImVec2(SIZE.x - 74 - 4, 23));
  p.s.settle(p.draw());
  host::set_url_opener(std::nullopt);
  std::string got;
  for (int i = 0; i < 100 && got.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, got);
    if (got.empty()) usleep(20000);
  }
  EXPECT_EQ(got, std::string(COMPANION_PAGE) + "|");
}

}  // namespace
}  // namespace plenvor::panels::tonnell

namespace plenvor::panels::tonnell {
namespace {

// The vector mark's bolt stays inside its circle at every size it is drawn at: its sharp tips draw no
// mitre spikes.
TEST(TonnellMark, TheVectorBoltStaysInsideItsCircle) {
  harness::Session s(ImVec2(200, 200));
  auto opened = harness::GlTarget::open(200, 200);
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  for (const float side : {14.0f, 16.0f, 24.0f, 30.0f, 48.0f}) {  // 14: beside the kits-from-songs link
    const ImRect r(100 - side / 2, 100 - side / 2, 100 + side / 2, 100 + side / 2);
    gl.render(s.frame([&](ui::Ui& ui) { mark(ui.painter, r, rgb(0xF2, 0xB5, 0x44)); }), rgb(0, 0, 0));
    const theme::Rgba ground = gl.pixel(0, 0);  // the panel's window paints its own background
    int outside = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (std::hypot(x + 0.5f - 100, y + 0.5f - 100) > side / 2 + 1.5f && gl.pixel(x, y) != ground)
          ++outside;
    EXPECT_EQ(outside, 0) << side;
  }
}

// The picture fills the drum head faintly; the vector mark leaves it empty.
TEST(TonnellMark, ThePictureFromFortyEightPointsInAmberOnly) {
  const ImVec2 size(200, 100);
  harness::Session s(size);
  auto opened = harness::GlTarget::open(200, 100);
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  const struct {
    float width;
    theme::Rgba colour;
    bool picture;
  } cases[] = {
      {48, rgb(0xF2, 0xB5, 0x44), true},
      {64, rgb(0xF2, 0xB5, 0x44), true},
      {47, rgb(0xF2, 0xB5, 0x44), false},
      {48, rgb(0xC2, 0x91, 0x36), false},
  };
  for (const auto& c : cases) {
    // A wide rectangle: the mark stays round, sized by the height.
    const ImRect r(10, 10, 10 + 2 * c.width, 10 + c.width);
    gl.render(s.frame([&](ui::Ui& ui) {
      mark_art(ui, ImRect(r.Min.x, r.Min.y, r.Min.x + c.width, r.Max.y), c.colour);
    }),
              rgb(0, 0, 0));
    const float q = c.width / 4;
    const theme::Rgba skin = gl.pixel(static_cast<int>(r.Min.x + q), static_cast<int>(r.Min.y + q));
    EXPECT_EQ(skin != gl.pixel(2, 2), c.picture) << c.width;  // against the ground beside it
  }
  // The vector mark in a wide rectangle is centred and sized by its height: nothing beyond it.
  gl.render(s.frame([&](ui::Ui& ui) { mark_art(ui, ImRect(0, 0, 200, 40), rgb(0xC2, 0x91, 0x36)); }),
            rgb(0, 0, 0));
  const theme::Rgba ground = gl.pixel(2, 2);
  EXPECT_EQ(gl.pixel(60, 20), ground);
  EXPECT_TRUE(gl.pixel(100, 0) != ground || gl.pixel(100, 1) != ground);  // the top of its circle
}

}  // namespace
}  // namespace plenvor::panels::tonnell
