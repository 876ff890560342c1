// The vocoder's panel: its small routines, the layouts, the smoothed meters, every control read
// back through a recording host, the MIDI mode's link, pictures at three sizes, and a real
// vocoder fed speech from espeak-ng and a sawtooth from sox.
#include <gtest/gtest.h>
#include <unistd.h>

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
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "host/open_url.h"
#include "keela/keela_panel.h"
#include "keela/routines.h"
#include "panels/fake_host.h"
#include "panels/vec_eq.h"
#include "support/scratch_file.h"

namespace plenvor::panels::keela {
namespace {

using test::FakeHost;
using theme::rgb;

// The editor's default 1040 x 640 less the footer.
const ImRect PANEL(0, 0, 1040, 618);

// Called as a frame function, it draws the panel with the same host, memory and tap each time, so
// smoothed bars and the held note carry over from frame to frame. The tap is null until a test
// sets one, which is the idle case.
struct KeelaPanel {
  FakeHost host{"vocoder"};
  KeelaMemory memory;
  std::shared_ptr<dsp::FxTap> tap;
  ImRect rect = PANEL;
  void operator()(ui::Ui& ui) { panel(host, ui, rect, memory, tap.get()); }
};

// A tap shaped like the vocoder's: two rings of 8192 and the meter slots.
std::shared_ptr<dsp::FxTap> vocoder_tap() { return std::make_shared<dsp::FxTap>(2, 8192); }

// Every band of the frame gets the same level. A whole FRAME is written because frames() ignores
// an unfinished one, so a shorter write would not show.
void write_frame(dsp::FxTap& tap, size_t ring, float level) {
  for (size_t i = 0; i < FRAME; ++i) tap.ring(ring).write(level);
}

TEST(KeelaRoutines, Tables) {
  // The expected values fit a scale of 60 dB below full level: 0.1 is -20 dB, hence 40/60 = 2/3,
  // and 0.001 is -60 dB, hence 0. Negative input and NaN count as silence, and 4 is limited to 1.
  const struct {
    float in, out;
  } levels[] = {{0, 0}, {-1, 0}, {NAN, 0}, {1, 1}, {0.001f, 0}, {0.1f, 2.0f / 3}, {4, 1}};
  for (const auto& c : levels) EXPECT_NEAR(lev(c.in), c.out, 1e-6) << c.in;

  // Pitches are rounded to the nearest note first, so 59.6 is 60 and -12.4 is -12. Octaves below
  // zero must round down: -1 is B-2, where a division cutting towards zero would give B-1.
  const struct {
    float in;
    const char* out;
  } names[] = {{60, "C4"}, {61, "C#4"}, {0, "C-1"}, {59.6f, "C4"}, {-1, "B-2"}, {57, "A3"}, {-12.4f, "C-2"}};
  for (const auto& c : names) EXPECT_EQ(note_name(c.in), c.out) << c.in;

  EXPECT_EQ(run_color(-1), rgb(0x7B, 0x61, 0xF2));
  // Each channel is the mean of the two colours, halves rounded up: (217 + 240) / 2 = 228.5 gives
  // 229, which is 0xE5.
  EXPECT_EQ(run_color(0.5f), rgb(0xE5, 0x82, 0xC6));  // halfway between #D96AD8 and #F09AB4
  EXPECT_EQ(run_color(1), rgb(0x6F, 0xE3, 0xCC));
  EXPECT_EQ(run_color(2), rgb(0x6F, 0xE3, 0xCC));
  // The colour channels are scaled along with alpha: 0x80 at 128 of 255 is 128 x 128 / 255, about
  // 64.
  EXPECT_EQ(at_opacity(rgb(0xFF, 0x80, 0x00), 128), (theme::Rgba{128, 64, 0, 128}));
}

TEST(KeelaRoutines, FramesEndOnTheLastWholeFrame) {
  dsp::TapRing ring(8192);
  // 100 samples are three frames of 32 and four samples of a fourth, so the newest whole frame is
  // 64 to 95 and the samples 96 to 99 stay out.
  for (int i = 0; i < 100; ++i) ring.write(static_cast<float>(i));
  // Filled beforehand to show that frames() sets the size itself and leaves no old content.
  std::vector<float> out{7, 7, 7};
  frames(ring, 1, out);
  ASSERT_EQ(out.size(), 32u);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(out[i], 64 + static_cast<float>(i));
  frames(ring, 4, out);  // only three whole frames written: zeros in front
  ASSERT_EQ(out.size(), 128u);
  EXPECT_EQ(out[31], 0);
  // This zero is the first sample written, not padding: the padding ends at 31, and the samples 0
  // to 95 fill 32 to 127.
  EXPECT_EQ(out[32], 0);
  EXPECT_EQ(out[127], 95);

  dsp::TapRing young(8192);
  for (int i = 0; i < 10; ++i) young.write(1);
  // Ten samples make no whole frame, so even the newest frame reads as silence. The 128 values of
  // the call before must be gone too.
  frames(young, 1, out);
  EXPECT_EQ(out, std::vector<float>(32, 0.0f));

  dsp::TapRing small(64);  // fewer samples than asked for: the newest the ring holds
  // The last whole frame ends with sample 191. Three frames would start at sample 96, but the ring
  // has kept only 136 to 199, so the front reads 0 and the end is still aligned to the frame.
  for (int i = 0; i < 200; ++i) small.write(static_cast<float>(i));
  frames(small, 3, out);
  ASSERT_EQ(out.size(), 96u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[95], 191);
}

TEST(KeelaDisplay, GridLinesKeyCellsAndBandCounts) {
  // Lines stand at 1, 2 and 5 times the powers of ten, strictly inside the range: 2000 is left out
  // here, and so is 100 in the range 100 to 105 below.
  EXPECT_EQ(grid_lines(50, 2000), (std::vector<double>{100, 200, 500, 1000}));
  EXPECT_EQ(grid_lines(80, 12000), (std::vector<double>{100, 200, 500, 1000, 2000, 5000, 10000}));
  EXPECT_EQ(grid_lines(100, 105), std::vector<double>{});
  // The result has one bit for each pitch class, counted from C whatever the key. In the checks
  // the shift binds tighter than the &, so each one tests a single bit.
  const uint32_t d_minor = in_key(2, 1);
  EXPECT_TRUE(d_minor & 1u << 0);   // C
  EXPECT_TRUE(d_minor & 1u << 5);   // F
  EXPECT_FALSE(d_minor & 1u << 1);  // C#
  EXPECT_EQ(in_key(0, 2), 0xFFFu);

  auto tap = vocoder_tap();
  // Without a tap the parameter decides, limited to 8 to 32 and rounded. A count in meter 0
  // overrides it only when it is plausible: 5 is below the least count and is passed over, 24 is
  // taken.
  EXPECT_EQ(band_count(nullptr, 40), 32u);
  EXPECT_EQ(band_count(nullptr, 3), 8u);
  tap->set_meter(0, 5);  // ignored: the parameter decides
  EXPECT_EQ(band_count(tap.get(), 12.4), 12u);
  tap->set_meter(0, 24);
  EXPECT_EQ(band_count(tap.get(), 12), 24u);
}

TEST(KeelaPanel, LayoutsAndStatusTexts) {
  // The narrow layout keeps a margin of 10 points, hence 779 - 10 = 769 for the display's right
  // edge. The wide ones keep 16, hence 399 - 16 = 383 for the low one.
  const Layout narrow = layout_of(ImRect(0, 0, 779, 500));
  EXPECT_FALSE(narrow.wide);
  EXPECT_TRUE(narrow.tall);
  EXPECT_EQ(narrow.knob, 30);
  EXPECT_EQ(narrow.display.Max.x, 769);  // no note grid beside it
  EXPECT_EQ(narrow.base, 460);
  const Layout low = layout_of(ImRect(0, 0, 800, 399));
  EXPECT_TRUE(low.wide);
  EXPECT_FALSE(low.tall);
  EXPECT_EQ(low.display.Min.y, 16 + 20);
  EXPECT_EQ(low.base, 383 - 104);
  const Layout big = layout_of(PANEL);
  EXPECT_EQ(big.display, ImRect(16, 46, 1024 - 164, 602 - 192 - 96));
  EXPECT_EQ(big.knob_y, 602 - 192 - 38 + 22);
  // A unit is a hundredth of the inner width once 36 points are taken off: (1008 - 36) / 100 =
  // 9.72. The click positions in the tests below are built from it.
  EXPECT_FLOAT_EQ(big.unit, (1008 - 36) / 100.0f);

  // The sidechain flag outranks the rest: a mode, a chord and a key are passed as well, and none
  // of them reaches the text.
  EXPECT_EQ(status_text(true, 3, 2, 4, 4, 60), "The sidechain input speaks the words");
  EXPECT_EQ(status_text(false, 0, 0, 0, 0, 60), "One note on the sung melody");
  EXPECT_EQ(status_text(false, 0, 2, 0, 0, 60), "Fifths on every sung note, from C major");
  EXPECT_EQ(status_text(false, 1, 2, 0, 0, 48), "One held chord on C3");
  EXPECT_EQ(status_text(false, 2, 0, 0, 0, 48), "Plays the notes the host sends it");
  EXPECT_EQ(status_text(false, 3, 0, 9, 8, 48),
            "Chords from A major pentatonic that move only when the melody leaves them");
}

TEST(KeelaDisplay, LevelsRiseAtOnceFallSmoothlyAndTheSungNoteHolds) {
  KeelaMemory m;
  update(m, nullptr, 8, 1.0f / 60);  // no tap: nothing moves
  EXPECT_EQ(m.voice[0], 0);
  auto tap = vocoder_tap();
  // Ring 0 feeds the voice levels and ring 1 the shaped ones. Meter 1 carries the sung pitch, with
  // 0 for none.
  write_frame(*tap, 0, 1.0f);
  write_frame(*tap, 1, 1.0f);
  tap->set_meter(1, 57.2f);
  Meters first = update(m, tap.get(), 8, 1.0f / 60);
  EXPECT_EQ(m.voice[0], 1);
  EXPECT_EQ(m.shaped[7], 1);
  EXPECT_EQ(m.voice[8], 0);  // past the band count
  ASSERT_TRUE(first.sung);
  EXPECT_FLOAT_EQ(*first.sung, 57.2f);

  // Silence and a lost pitch from here on: the bars must fall step by step, while the note stays
  // on show for a time.
  write_frame(*tap, 0, 0);
  tap->set_meter(1, 0);
  std::vector<bool> shown;
  for (int i = 0; i < 6; ++i) shown.push_back(update(m, tap.get(), 8, 1.0f / 60).sung.has_value());
  // 0.1 s at 60 frames a second: (1 - 14/60)^6 of the height.
  EXPECT_NEAR(m.voice[0], std::pow(1 - 14.0 / 60, 6), 1e-5);
  // (46/60)^6 is about 0.203, so a bar drops to about a fifth of its height in a tenth of a
  // second.
  EXPECT_NEAR(m.voice[0], 0.2, 0.012);
  for (int i = 0; i < 23; ++i) shown.push_back(update(m, tap.get(), 8, 1.0f / 60).sung.has_value());
  EXPECT_EQ(shown, std::vector<bool>(29, true));  // 29 / 60 s < 0.5 s
  // The thirtieth frame without a pitch reaches 0.5 s, and the held note goes.
  EXPECT_FALSE(update(m, tap.get(), 8, 1.0f / 60).sung);
  EXPECT_FALSE(update(m, nullptr, 8, 1.0f / 60).gate_open);
  // Meter 7 drives the gate and meter 4 the consonant light. Both are levels, and values short of
  // 1 are enough to light them.
  tap->set_meter(7, 0.8f);
  tap->set_meter(4, 0.5f);
  const Meters lit = update(m, tap.get(), 8, 1.0f / 60);
  EXPECT_TRUE(lit.gate_open);
  EXPECT_TRUE(lit.consonant);
}

// The centre of item `i` of a drop-down's list below `box`.
ImVec2 item(const ImRect& box, int i) { return ImVec2(box.Min.x + 20, box.Max.y + 5 + 15 * i + 6); }

TEST(KeelaPanel, ControlsSendTheirParameters) {
  // The row is rebuilt from the layout's units: each control's width is a number of units, with 6
  // points between neighbours. A change to the row's proportions must be made here too, or the
  // clicks land elsewhere.
  const Layout l = layout_of(PANEL);
  const float u = l.unit, y = (l.row_top + l.row_bottom) / 2, left = l.inner.Min.x;
  const auto box = [&](float from, float width) { return ImRect(left + from, l.row_top, left + from + width, l.row_bottom); };
  const ImRect carrier = box(0, 24 * u), modes = box(24 * u + 6, 24 * u);
  const ImRect key = box(61 * u + 18, 7 * u), scale = box(68 * u + 24, 15 * u);
  using Sends = std::vector<std::vector<host::NamedValue>>;
  // Each case compares the complete list of sends, so opening a drop-down must send nothing.
  // Choosing a key or scale by hand sends three values as one change, with follow_project turned
  // off among them. The note modes share their box in quarters, so the centres of the first two
  // are at 1/8 and 3/8.
  const struct {
    const char* what;
    std::vector<ImVec2> clicks;
    Sends sends;
  } cases[] = {
      {"key D", {key.GetCenter(), item(key, 2)}, {{{"follow_project", 0}, {"key", 2}, {"scale", 0}}}},
      {"scale Minor", {scale.GetCenter(), item(scale, 1)}, {{{"follow_project", 0}, {"key", 0}, {"scale", 1}}}},
      {"notes Melody", {ImVec2(modes.Min.x + modes.GetWidth() / 8, y)}, {{{"notes", 0}}}},
      {"notes Hold chord", {ImVec2(modes.Min.x + modes.GetWidth() * 3 / 8, y)}, {{{"notes", 1}}}},
      {"octave +1", {ImVec2(left + 212 + 105, l.inner.Max.y - 11)}, {{{"octave", 1}}}},
      {"wave Pulse", {ImVec2(left + 125, l.inner.Max.y - 11)}, {{{"wave", 2}}}},
      {"carrier sidechain", {carrier.GetCenter(), item(carrier, 1)}, {{{"carrier", 1}}}},
  };
  for (const auto& c : cases) {
    // A new session and panel for each case, so that no open list, changed value or earlier send
    // carries over.
    harness::Session s(PANEL.GetSize());
    KeelaPanel p;
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    s.frame(draw);
    for (const ImVec2& at : c.clicks) {
      s.click(at);
      // The list opened by the first click has to be drawn before the second click can hit an item
      // in it.
      s.settle(draw);
    }
    EXPECT_EQ(p.host.sends, c.sends) << c.what;
  }
}

TEST(KeelaPanel, FreezeTogglesAndBandsKnobFollowsTheKnobTravel) {
  const Layout l = layout_of(PANEL);
  harness::Session s(PANEL.GetSize());
  KeelaPanel p;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  const ImVec2 freeze(l.inner.Max.x - l.freeze_w / 2, l.knob_y);
  s.click(freeze);
  s.settle(draw);
  EXPECT_EQ(p.host.values["freeze"], 1);
  s.click(freeze);
  s.settle(draw);
  EXPECT_EQ(p.host.values["freeze"], 0);
  // Drops the freeze clicks, so that the first and last entries checked below belong to the drag
  // alone.
  p.host.log.clear();

  const ImVec2 bands(l.inner.Min.x + 1.5f * l.column, l.knob_y);
  // Up is towards smaller y and raises the value. 38 points for 0.2 means 190 points for the whole
  // travel, from 8 to 32 bands.
  s.drag(bands, ImVec2(bands.x, bands.y - 38), 8, draw);
  for (int i = 0; i < 40; ++i) s.frame(draw);
  // 38 points up is 0.2 of the travel: 20 + 0.2 x 24.
  EXPECT_NEAR(p.host.values["bands"], 24.8, 0.011);
  EXPECT_EQ(p.host.log.front(), "begin bands");
  EXPECT_EQ(p.host.log.back(), "end bands");
}

TEST(KeelaPanel, SidechainAndMidiModesHideTheHarmonyControls) {
  const Layout l = layout_of(PANEL);
  const float u = l.unit, y = (l.row_top + l.row_bottom) / 2, left = l.inner.Min.x;
  const ImVec2 chord(left + 48 * u + 12 + 6 * u, y), key(left + 61 * u + 18 + 3 * u, y);
  // Carrier 1 is the sidechain input and notes 2 the host's MIDI notes; either one alone must take
  // the chord and key controls away.
  for (const auto& [param, value] : {std::pair{"carrier", 1.0}, std::pair{"notes", 2.0}}) {
    harness::Session s(PANEL.GetSize());
    KeelaPanel p;
    p.host.values[param] = value;
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    s.frame(draw);
    for (const ImVec2& at : {chord, key}) {
      s.click(at);
      s.settle(draw);
      // Aims at the third item of the list that would have opened. Opening a list sends nothing by
      // itself, so without this second click a control still present would go unnoticed.
      s.click(ImVec2(at.x, l.row_bottom + 5 + 15 * 2 + 6));
      s.settle(draw);
    }
    EXPECT_TRUE(p.host.sends.empty()) << param;
  }
}

TEST(KeelaPanel, MidiLinkRunsTheOpenerOnceWithOneHttpsAddress) {
  const std::string dir = plenvor::test::scratch_folder() + "keela-opener";
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/opener.sh", record = dir + "/calls.txt";
  // The script writes its argument count and arguments, adding a line for each call, so a second
  // call or a split address would change the text compared. The stream is a temporary and closes
  // at the end of the statement, so the script is complete before it is run.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> '" << record << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  host::set_url_opener(script);

  const Layout l = layout_of(PANEL);
  harness::Session s(PANEL.GetSize());
  KeelaPanel p;
  p.host.values["notes"] = 2;
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  // The link follows the two texts after the choice; sweep the row's right part for it.
  const float y = (l.row_top + l.row_bottom) / 2;
  // Steps of 4 points until the pointer turns into a hand, which marks the link. The loop ends
  // after one click, so the opener has one reason to run.
  for (float x = l.inner.Min.x + 48 * l.unit + 12; x < l.inner.Max.x; x += 4) {
    s.move(ImVec2(x, y));
    s.frame(draw);
    if (s.cx().cursor() == ui::Cursor::PointingHand) {
      s.click(ImVec2(x, y));
      s.settle(draw);
      break;
    }
  }
  std::string calls;
  // The opener is another process and may write later than the click returns, so the file is
  // polled for up to 200 x 10 ms = 2 s.
  for (int i = 0; i < 200 && calls.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    // A text file holds no NUL, so this reads all of it, and a second line would show up in the
    // comparison.
    std::getline(in, calls, '\0');
  }
  // The opener is set for the whole process, so it is put back for the tests that follow.
  host::set_url_opener(std::nullopt);
  EXPECT_EQ(calls, std::string("1|") + DAW_ADDRESS + "\n");
  EXPECT_EQ(std::string(DAW_ADDRESS).rfind("https://", 0), 0u);
  EXPECT_TRUE(p.host.sends.empty());
}

// Raw 32-bit float samples at 48 kHz made by a command (espeak-ng, sox), or empty.
std::vector<float> made_with(const std::string& command, const std::string& file) {
  // A failed command gives an empty result, which the callers catch by checking the length before
  // they use the samples.
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::vector<float> out;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) out.push_back(v);
  return out;
}

std::string scratch(const std::string& name) {
  return plenvor::test::scratch_folder() + "keela-" + name;
}

// A real vocoder at 48 kHz fed the samples 800 at a time (one 60 Hz frame each); `each` runs
// after every block with the time reached.
template <class Each>
void run_vocoder(dsp::Processor& v, const std::vector<float>& voice, Each each) {
  std::vector<float> l(800), r(800);
  // The mono voice goes to both channels. A rest shorter than 800 samples is dropped, so each
  // block is exactly 1/60 s, the step the meters are updated with.
  for (size_t at = 0; at + 800 <= voice.size(); at += 800) {
    std::copy_n(voice.begin() + static_cast<long>(at), 800, l.begin());
    std::copy_n(voice.begin() + static_cast<long>(at), 800, r.begin());
    v.process(l, r, dsp::ProcessCtx{});
    each(static_cast<double>(at + 800) / 48000);
  }
}

TEST(KeelaLive, SpokenSentenceOpensTheGateOnlyWhileItSpeaks) {
  const std::string raw = scratch("speech.raw"), wav = scratch("speech.wav");
  const std::vector<float> voice =
      made_with("espeak-ng -w '" + wav + "' 'The quick brown fox jumps over the lazy dog' && sox '" + wav +
                    "' -r 48000 -c 1 -t f32 '" + raw + "' pad 0.2 1.5",
                raw);
  // The padding alone is 1.7 s of silence, so more than 2 s means that some speech was made.
  ASSERT_GT(voice.size(), 48000u * 2) << "espeak-ng or sox did not make the voice";
  // Where the sentence speaks: 50 ms windows above -40 dBFS.
  const auto loud = [&](double t) {
    double sum = 0;
    const size_t from = static_cast<size_t>(t * 48000);
    for (size_t i = from; i < std::min(from + 2400, voice.size()); ++i) sum += voice[i] * voice[i];
    // An RMS of 0.01 is -40 dBFS. The sum is divided by 2400 even where the window is cut short by
    // the end of the samples, which only makes it count as quieter.
    return std::sqrt(sum / 2400) > 0.01;
  };
  double end = 0;
  for (double t = 0; t < static_cast<double>(voice.size()) / 48000; t += 0.05)
    if (loud(t)) end = t + 0.05;
  auto v = dsp::create("vocoder");
  v->prepare(48000, 1024);
  const dsp::TapReader reader(v->tap());  // shown, as an open editor holds it
  KeelaMemory memory;
  int open_while_speaking = 0, speaking = 0, open_after = 0;
  run_vocoder(*v, voice, [&](double t) {
    const Meters m = update(memory, v->tap().get(), 20, 1.0f / 60);
    // Leaves out the start and the last 0.2 s of speech, where the gate may still be moving, and
    // looks at the 50 ms that end at t. The comma keeps both counts under the one condition.
    if (t > 0.4 && t < end - 0.2 && loud(t - 0.05)) speaking++, open_while_speaking += m.gate_open;
    if (t > end + 0.5) open_after += m.gate_open;
  });
  // The comparison is strict, so it also fails when no speaking block was counted: 0 > 0 is false.
  EXPECT_GT(open_while_speaking, speaking * 3 / 4) << speaking;
  EXPECT_EQ(open_after, 0);
}

TEST(KeelaLive, SungSawShowsA3AndVoiceBarsStandAtTheirLevels) {
  const std::string raw = scratch("saw.raw");
  const std::vector<float> saw =
      made_with("sox -n -r 48000 -c 1 -t f32 '" + raw + "' synth 1.2 sawtooth 220 vol 0.4 fade 0.05 1.2 0.05", raw);
  ASSERT_GT(saw.size(), 48000u) << "sox did not make the sawtooth";
  harness::Session s(PANEL.GetSize());
  auto opened = harness::GlTarget::open(1040, 618);
  if (!opened) GTEST_SKIP() << opened.error().message;
  harness::GlTarget& gl = **opened;
  gl.attach(s.cx());
  auto v = dsp::create("vocoder");
  v->prepare(48000, 1024);
  KeelaPanel p;
  p.tap = v->tap();
  const dsp::TapReader reader(p.tap);  // shown, as an open editor holds it
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  std::vector<float> before;
  std::optional<float> sung;
  size_t rising = 0;
  std::vector<float> newest;
  // The panel is drawn after each block up to 0.6 s, to let the bars and the sung note settle. The
  // next block is the one measured, and once `before` is filled the later ones are skipped.
  run_vocoder(*v, saw, [&](double t) {
    if (t < 0.6) {
      s.frame(draw);
      return;
    }
    if (!before.empty()) return;
    before.assign(p.memory.voice.begin(), p.memory.voice.end());
    // Read before the frame is drawn and with no processing in between, so these are the levels
    // the panel is about to see.
    frames(v->tap()->ring(0), 1, newest);
    // Picks the loudest band whose new level is above its shown bar. A rising bar jumps to its
    // level at once, so its height can be checked exactly; a falling one would still be on its
    // way.
    for (size_t i = 0; i < 20; ++i)
      if (lev(newest[i]) > before[i] && lev(newest[i]) > lev(newest[rising])) rising = i;
    gl.render(s.frame(draw), rgb(255, 0, 255));
    sung = p.memory.sung;
  });
  ASSERT_TRUE(sung);
  EXPECT_EQ(note_name(*sung), "A3");
  // `rising` starts at 0, so band 0 is also what remains when nothing rose; this tells the two
  // apart.
  ASSERT_GT(lev(newest[rising]), before[rising]) << "no band rose";
  EXPECT_EQ(p.memory.voice[rising], lev(newest[rising]));
  // The bar's top in its centre column: the first row from the top that is not the box's fill.
  const Layout l = layout_of(PANEL);
  const Graph g = graph_of(l.display);
  const double fl = p.host.values["low_hz"], fh = p.host.values["high_hz"];
  // The bands are spaced evenly on a logarithmic scale, and the half added to the index gives the
  // middle of the band.
  const double fc = fl * std::pow(fh / fl, (static_cast<double>(rising) + 0.5) / 20);
  const int x = static_cast<int>(std::floor(freq_x(g, fc, fl, fh)));
  int top = -1;
  // Two rows in succession must differ from the fill, so a line one pixel high above the bar is
  // not taken for its top.
  for (int y = static_cast<int>(g.gt); y < static_cast<int>(g.s); ++y)
    if (gl.pixel(x, y) != rgb(0x0C, 0x11, 0x1D) && gl.pixel(x, y + 1) != rgb(0x0C, 0x11, 0x1D)) {
      top = y;
      break;
    }
  EXPECT_NEAR(top, voice_top(g, lev(newest[rising])), 1.0);
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/keela_live_saw.png").ok());
}

TEST(KeelaPanel, DrawsAtThreeSizesWithAndWithoutATap) {
  // One size for each layout: narrow, wide but low, and wide and tall.
  for (const ImVec2 size : {ImVec2(779, 500), ImVec2(800, 399), ImVec2(1100, 700)}) {
    for (const bool live : {false, true}) {
      harness::Session s(size);
      auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
      if (!opened) GTEST_SKIP() << opened.error().message;
      harness::GlTarget& gl = **opened;
      gl.attach(s.cx());
      KeelaPanel p;
      p.rect = ImRect(ImVec2(0, 0), size);
      if (live) {
        p.tap = vocoder_tap();
        // The voice levels climb over each run of 20 bands, at a third, two thirds and full
        // strength in turn. The last frame, 29, is at full strength. The shaped levels move along
        // by one band a frame.
        for (int f = 0; f < 30; ++f)
          for (size_t i = 0; i < FRAME; ++i) {
            p.tap->ring(0).write(0.02f * static_cast<float>(i % 20 + 1) * (f % 3 + 1) / 3);
            p.tap->ring(1).write(0.03f * static_cast<float>((i + f) % 20 + 1) / 2);
          }
        p.tap->set_meter(0, 20), p.tap->set_meter(1, 57), p.tap->set_meter(2, 45);
        p.tap->set_meter(3, 0b10010001), p.tap->set_meter(7, 1);
      }
      const auto draw = [&](ui::Ui& ui) { p(ui); };
      s.frame(draw);
      // The first frame only asks for its fonts, so the second is the one rendered. Magenta is
      // cleared behind it, so that a spot the panel leaves unpainted cannot pass for its
      // background.
      gl.render(s.frame(draw), rgb(255, 0, 255));
      const Layout l = layout_of(p.rect);
      EXPECT_EQ(gl.pixel(1, 1), rgb(0x07, 0x0A, 0x12));
      EXPECT_EQ(gl.pixel(static_cast<int>(l.display.Min.x) + 6, static_cast<int>(l.display.GetCenter().y) - 20),
                rgb(0x0C, 0x11, 0x1D));
      // The mark's dot at (left + 5, header line).
      EXPECT_EQ(gl.pixel(static_cast<int>(l.inner.Min.x + 5), static_cast<int>(l.header_y)), rgb(0xEE, 0x8F, 0xC6));
      // Size and state are both in the name, so the six pictures do not overwrite one another.
      const std::string name = "keela_" + std::to_string(static_cast<int>(size.x)) + "x" +
                               std::to_string(static_cast<int>(size.y)) + (live ? "_live" : "_idle") + ".png";
      std::filesystem::create_directories(PLENVOR_ARTIFACTS);
      EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/" + name).ok());
    }
  }
}

}  // namespace
}  // namespace plenvor::panels::keela
