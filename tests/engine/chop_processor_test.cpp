// The slicer processor: its key map, voices and block loop driven directly with a recording made
// for the test: slices played back as recorded, stutter, mono legato, oneshot and loop, the
// controllers, voice stealing, chunked blocks, the soft clip, and real-time safety.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "dsp/chop/chop.h"
#include "support/alloc_guard.h"
#include "support/notes.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp::chop;
using plenvor::dsp::ParamMap;
using plenvor::test::controller;
using plenvor::test::note_off;
using plenvor::test::note_on;
using plenvor::test::play;

// The same as the default rate of the recordings, so at the original pitch one output frame
// advances a voice by one recorded frame. The positions expected below rely on this.
constexpr float SR = 48000.0f;

// A recording written for the test and put in the source cache.
std::string recording(const std::string& name, std::vector<std::vector<float>> channels, double rate = 48000.0) {
  // The path depends on the name alone, so recordings with different contents need different
  // names. Failures are reported with EXPECT because the function returns a value.
  const std::string path = plenvor::test::scratch_file("chop", name + ".wav");
  EXPECT_TRUE(plenvor::assets::write_wav(path, channels, 32, rate).ok());
  EXPECT_TRUE(load_source(path).ok());
  return path;
}

std::string state_of(const std::string& path, std::vector<Slice> slices) {
  State st;
  st.source = path;
  st.slices = std::move(slices);
  return *State::encode(st);
}

// Effects and stereo spread off, full level, velocity ignored: voices reach the output as read.
ParamMap plain(ParamMap extra = {}) {
  // Entries of `extra` are written last and win over these defaults, so a test can turn an effect
  // or the velocity back on by naming it.
  ParamMap p = {{"comp", 0.0}, {"width", 0.0}, {"level_db", 0.0}, {"velocity", 0.0}};
  for (const auto& [k, v] : extra) p[k] = v;
  return p;
}

// Prepares first, then sets the state and the parameters. The slice table and the key map can be
// read straight away, without processing a block, as the tests that call table() and route() do.
std::unique_ptr<Chop> chop_with(const std::string& state, const ParamMap& params) {
  auto c = std::make_unique<Chop>();
  c->prepare(SR, 4096);
  c->set_state(state);
  c->set_params(params);
  return c;
}

// Four slices of 0.25 s of a 2 s recording: a 220 Hz tone, then noise.
struct Fixture {
  // 96000 frames are 2 s. The second half is overwritten with noise, so slices 0 to 2 lie in the
  // tone and slice 3, from frame 48000, in the noise. Each slice is 12000 frames long. Only slice
  // 0 carries a pitch: 57, the MIDI number of 220 Hz.
  std::vector<float> tone = plenvor::test::sine(220.0, SR, 96000, 0.5);
  std::string path;
  std::string state;
  Fixture() {
    const auto noise = plenvor::test::pink_noise(7, 96000, 0.3);
    for (size_t i = 48000; i < 96000; ++i) tone[i] = noise[i];
    path = recording("four", {tone});
    state = state_of(path, {Slice::of(0.0, 0.25, 57.0f), Slice::of(0.25, 0.5), Slice::of(0.5, 0.75), Slice::of(1.0, 1.25)});
  }
};

// Normalised by both energies, so 1 means the same shape whatever the gain. The tiny term keeps
// silence from dividing by zero and gives 0 instead. `b` must be at least as long as `a`.
double correlation(std::span<const float> a, std::span<const float> b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb + 1e-30);
}

// Extreme but finite values go through encoding and parsing and must reach the table held to their
// limits: 12 dB is a gain of about 3.98, -24 dB about 0.063, and the tune stays within 24 either
// way. The last row lies inside the limits and passes unchanged, -6 dB being 0.5012.
TEST(ChopProcessor, SlicesOfAHostileStatePlayWithinTheirRanges) {
  const std::string path = recording("hostile", {std::vector<float>(4800, 0.25f)});
  const float top = std::pow(10.0f, 12.0f / 20.0f);
  const struct {
    float gain_db, tune;
    float gain, played_tune;
  } cases[] = {{1e30f, 1e30f, top, 24.0f}, {-3e38f, -1e30f, std::pow(10.0f, -24.0f / 20.0f), -24.0f}, {-6.0f, 3.5f, 0.5012f, 3.5f}};
  for (const auto& c : cases) {
    Slice slice = Slice::of(0.0, 0.1);
    slice.gain_db = c.gain_db;
    slice.tune = c.tune;
    const auto chop = chop_with(state_of(path, {slice}), plain());
    ASSERT_EQ(chop->table().size(), 1u);
    EXPECT_NEAR(chop->table()[0].gain, c.gain, 1e-4f) << c.gain_db;
    EXPECT_EQ(chop->table()[0].tune, c.played_tune) << c.tune;
  }
}

TEST(ChopProcessor, WithoutASourceItIsSilent) {
  Chop c;
  c.prepare(SR, 512);
  c.set_state(std::nullopt);
  // One note falls in the pads and one higher up, so both kinds of key are tried with no slices to
  // play.
  const auto out = play(c, {note_on(0, 36), note_on(10, 60)}, 4800);
  for (float x : out.left) ASSERT_EQ(x, 0.0f);
  EXPECT_EQ(c.tap()->meter(SLOT_HAS_SOURCE), 0.0f);
}

TEST(ChopProcessor, PadsPlayTheirSlicesAsRecorded) {
  const Fixture f;
  auto c = chop_with(f.state, plain({{"keymap", 1}, {"pitch_lock", 0}}));
  for (uint8_t pad = 0; pad < 4; ++pad) {
    // Without the reset, the voice of the previous pad could still sound and mix into this one.
    c->reset();
    const auto out = play(*c, {note_on(0, 36 + pad)}, 12000);
    // With the rate at 1, output frame i corresponds to recorded frame start + i, so both spans
    // are cut at the same offset.
    const size_t start = static_cast<size_t>(c->table()[pad].start);
    // Past the 1.5 ms fade-in and the level ramp, up to the 4 ms fade-out.
    const size_t from = 2400, to = 11800;
    EXPECT_GT(correlation(std::span(out.left).subspan(from, to - from), std::span(f.tone).subspan(start + from, to - from)),
              0.99)
        << int(pad);
  }
  // The meter holds the index of the slice triggered last, pad 3, and not a number of notes.
  EXPECT_EQ(c->tap()->meter(SLOT_TRIGGERED), 3.0f);
  EXPECT_EQ(c->tap()->meter(SLOT_COUNT), 4.0f);
}

TEST(ChopProcessor, KeyMap) {
  const Fixture f;
  State st = State::parse(f.state);
  // A pitch between semitones makes the lock visible: note 37 plays slice 1 shifted by -0.3, which
  // brings 61.3 to the whole semitone 61.
  st.slices[1].pitch = 61.3f;
  const std::string state = *State::encode(st);
  // Pads count from note 36, so 59 would be pad 23 of only four slices. In split mode with the
  // lock on, note 69 against a slice at 57 shifts by 12. In the third key map, the selection 10 is
  // held to the last slice, 3, and the shift is counted from the root: 50 - 48 = 2. With neither
  // root nor transpose given, note 60 would shift by 0, so a transpose of -12 gives -12.
  const struct {
    ParamMap params;
    uint8_t note;
    std::optional<uint32_t> slice;
    float shift;
    bool pad;
  } cases[] = {
      {{{"keymap", 1}}, 35, std::nullopt, 0, false},
      {{{"keymap", 1}}, 36, 0u, 0, true},  // pitch 57 is a whole semitone already
      {{{"keymap", 1}}, 40, std::nullopt, 0, false},
      {{{"keymap", 1}}, 37, 1u, -0.3f, true},
      {{{"keymap", 1}, {"pitch_lock", 0}}, 37, 1u, 0.0f, true},
      {{{"keymap", 0}, {"split", 60}}, 59, std::nullopt, 0, false},  // a pad beyond the slices
      {{{"keymap", 0}, {"split", 60}, {"pitch_lock", 0}}, 60, 0u, 0.0f, false},
      {{{"keymap", 0}, {"split", 60}}, 69, 0u, 12.0f, false},  // slice 0 sung at 57
      {{{"keymap", 2}, {"slice", 10}, {"pitch_lock", 0}, {"root", 48}}, 50, 3u, 2.0f, false},
      {{{"keymap", 2}, {"transpose", -12}, {"pitch_lock", 0}}, 60, 0u, -12.0f, false},
  };
  for (const auto& c : cases) {
    auto chop = chop_with(state, c.params);
    const auto r = chop->route(c.note);
    ASSERT_EQ(r.has_value(), c.slice.has_value()) << int(c.note);
    if (!r) continue;
    EXPECT_EQ(r->slice, *c.slice) << int(c.note);
    EXPECT_NEAR(r->shift, c.shift, 1e-5) << int(c.note);
    EXPECT_EQ(r->pad, c.pad) << int(c.note);
  }
  // In split mode a pad selects its slice; the same "slice" value again keeps that selection.
  auto chop = chop_with(state, {{"slice", 3}});
  play(*chop, {note_on(0, 37), note_off(100, 37)}, 256);
  EXPECT_EQ(chop->selected(), 1u);
  chop->set_params({{"slice", 3}});
  EXPECT_EQ(chop->selected(), 1u);
  // A different value does move the selection, and the fraction is rounded: 2.5 becomes 3.
  chop->set_params({{"slice", 2.5}});
  EXPECT_EQ(chop->selected(), 3u);
}

// A sixteenth at 120 BPM is 0.125 s, or 6000 frames. After 5999 frames the voice stands at 5999;
// the next frame plays from the slice's start and leaves it at 1, and 6000 more bring it to 1
// again. The slice is 12000 frames long, so these jumps come from the stutter and not from the
// loop.
TEST(ChopProcessor, StutterRestartsTheSliceEveryPeriodWhileHeld) {
  const Fixture f;
  auto c = chop_with(f.state, plain({{"keymap", 1}, {"stutter", 2}, {"play", 2}}));  // 1/16 at 120 BPM
  const double start = c->table()[3].start;
  play(*c, {note_on(0, 39)}, 5999, 1);
  EXPECT_NEAR(c->voices()[0].pos - start, 5999.0, 1e-6);
  play(*c, {}, 1, 1);
  EXPECT_NEAR(c->voices()[0].pos - start, 1.0, 1e-6);
  // The 4 ms before each restart fade out.
  const auto out = play(*c, {}, 6000, 1);
  EXPECT_LT(std::fabs(out.left[5998]), 0.005f);
  EXPECT_NEAR(c->voices()[0].pos - start, 1.0, 1e-6);
}

TEST(ChopProcessor, MonoLegatoMovesThePitchWithoutRestarting) {
  const Fixture f;
  auto c = chop_with(f.state, plain({{"keymap", 2}, {"mono", 1}, {"pitch_lock", 0}}));
  play(*c, {note_on(0, 60)}, 1000);
  play(*c, {note_on(0, 62)}, 1000);
  // A reference into the processor, so the later checks see the voice as each further call to play
  // leaves it.
  const Voice& v = c->voices()[0];
  EXPECT_NEAR(v.pos, 1000.0 + 1000.0 * std::exp2(2.0 / 12.0), 1e-6);  // never restarted
  EXPECT_NEAR(v.rate, std::exp2(2.0 / 12.0), 1e-9);
  EXPECT_EQ(c->voices()[1].state, FREE);
  // Key 60 is still held, so letting go of 62 returns to its pitch; the voice is released only
  // once the last key is up.
  play(*c, {note_off(0, 62)}, 10);
  EXPECT_NEAR(v.rate, 1.0, 1e-9);
  EXPECT_EQ(v.state, PLAYING);
  play(*c, {note_off(0, 60)}, 10);
  EXPECT_EQ(v.state, RELEASING);
}

TEST(ChopProcessor, GlideMovesToTheNewPitchOverItsTime) {
  const Fixture f;
  // 100 ms are 4800 frames, the 480 and 4320 played below. The approach is exponential: a tenth of
  // the time covers 1 - e^-0.4, about a third of the way, so the rate is then near 1.33. `target`
  // holds a rate, not semitones, hence 2.0 for the octave.
  auto c = chop_with(f.state, plain({{"keymap", 2}, {"mono", 1}, {"pitch_lock", 0}, {"glide_ms", 100}}));
  play(*c, {note_on(0, 60)}, 100);
  play(*c, {note_on(0, 72)}, 480);  // a tenth of the glide: well short of the octave
  const Voice& v = c->voices()[0];
  EXPECT_EQ(v.target, 2.0);
  EXPECT_LT(v.rate, 1.5);
  play(*c, {}, 4320);  // the glide time: within 2 % (e^-4) of the target
  EXPECT_NEAR(v.rate, 2.0, 0.02);
  EXPECT_GT(2.0 - v.rate, 0.0);
}

TEST(ChopProcessor, EdgesFadeInAndOut) {
  // A constant recording makes the output the shape of the fades themselves. At 48 kHz, 1.5 ms are
  // 72 frames and 4 ms are 192, so the fade-out begins at frame 24000 - 192 = 23808.
  const std::string path = recording("edges", {std::vector<float>(48000, 0.5f)});
  auto c = chop_with(state_of(path, {Slice::of(0.0, 0.5)}), plain({{"keymap", 1}}));
  const auto out = play(*c, {note_on(0, 36)}, 24000);
  EXPECT_EQ(out.left[0], 0.0f);
  for (size_t i = 1; i < 72; ++i) ASSERT_GT(out.left[i], out.left[i - 1]) << i;  // 1.5 ms in
  EXPECT_GT(out.left[23000], 0.49f);
  EXPECT_LT(out.left[23999], 0.5f * 2.0f / 192.0f);  // 4 ms out before the end
  for (size_t i = 23808; i < 23999; ++i) ASSERT_LT(out.left[i + 1], out.left[i]) << i;
}

TEST(ChopProcessor, PlayModesAndControllers) {
  const Fixture f;
  {  // Oneshot: a note-off leaves the voice playing to the slice's end.
    auto c = chop_with(f.state, plain({{"keymap", 1}, {"play", 1}}));
    play(*c, {note_on(0, 36), note_off(100, 36)}, 11000);
    EXPECT_EQ(c->voices()[0].state, PLAYING);
    // 11000 + 1100 frames pass the slice's 12000, so the voice has ended by itself.
    play(*c, {}, 1100);
    EXPECT_EQ(c->voices()[0].state, FREE);
  }
  {  // Loop: wraps while held, releases when let go.
    auto c = chop_with(f.state, plain({{"keymap", 1}, {"play", 2}}));
    // The slice starts at frame 0 and is 12000 long, so 500 frames more leave the position near
    // 500 after the wrap.
    play(*c, {note_on(0, 36)}, 12000 + 500);
    EXPECT_EQ(c->voices()[0].state, PLAYING);
    EXPECT_LT(c->voices()[0].pos, 1000.0);
    play(*c, {note_off(0, 36)}, 10);
    EXPECT_EQ(c->voices()[0].state, RELEASING);
  }
  {  // Controller 123 releases every voice; 120 fades them out within about 4 ms.
    // The release of 3 s is far longer than the test, so the voices can only become free through
    // controller 120. The 193 frames are one more than the 192 of a 4 ms fade.
    auto c = chop_with(f.state, plain({{"keymap", 1}, {"release_ms", 3000}}));
    play(*c, {note_on(0, 36), note_on(0, 37), controller(10, 123)}, 20);
    EXPECT_EQ(c->voices()[0].state, RELEASING);
    EXPECT_EQ(c->voices()[1].state, RELEASING);
    play(*c, {controller(0, 120)}, 193);
    EXPECT_EQ(c->voices()[0].state, FREE);
    EXPECT_EQ(c->voices()[1].state, FREE);
  }
}

TEST(ChopProcessor, RetriggerFadesTheOldVoiceAndStealingTakesTheOldest) {
  const Fixture f;
  auto c = chop_with(f.state, plain({{"keymap", 2}, {"play", 2}}));
  // The second note-on for the same key starts a new voice in the next slot, while the old one has
  // had a single frame of its fade. The 200 frames that follow outlast the fade, and the slot is
  // free again.
  play(*c, {note_on(0, 60), note_on(100, 60)}, 101);
  EXPECT_LT(c->voices()[0].fade, 1.0f);
  EXPECT_EQ(c->voices()[1].state, PLAYING);
  play(*c, {}, 200);
  EXPECT_EQ(c->voices()[0].state, FREE);
  c->reset();
  std::vector<plenvor::test::Timed> notes;
  // Sixteen keys, each a frame after the last, occupy every voice and make note 40 in slot 0 the
  // oldest. The extra note takes that slot, and slot 1 still plays 41.
  for (uint8_t k = 0; k < 16; ++k) notes.push_back(note_on(k, 40 + k));
  play(*c, notes, 20);
  for (const Voice& v : c->voices()) ASSERT_EQ(v.state, PLAYING);
  play(*c, {note_on(0, 100)}, 1);
  EXPECT_EQ(c->voices()[0].note, 100);
  EXPECT_EQ(c->voices()[1].note, 41);
}

// chop_with prepares for blocks of 4096, so a block of 10000 has to be processed in pieces. The
// outputs must match exactly, so the filter, the drive and the timing of notes may not depend on
// where the host's blocks end. The check at frame 9200, after the second note, keeps two silent
// outputs from passing.
TEST(ChopProcessor, LongBlocksPlayAsShortOnes) {
  const Fixture f;
  const ParamMap params = plain({{"keymap", 1}, {"filter", 1}, {"cutoff", 3000}, {"drive", 0.3}});
  auto a = chop_with(f.state, params);
  auto b = chop_with(f.state, params);
  const std::vector<plenvor::test::Timed> notes = {note_on(100, 36), note_on(9000, 37), note_off(9500, 36)};
  const auto one = play(*a, notes, 10000, 10000);
  const auto many = play(*b, notes, 10000, 256);
  EXPECT_EQ(one.left, many.left);
  EXPECT_EQ(one.right, many.right);
  EXPECT_GT(std::fabs(one.left[9200]), 0.0f);
}

TEST(ChopProcessor, SoftClipLeavesFullScaleAt0_9523) {
  // A steady full-scale recording through unity gain.
  const std::string path = recording("full", {std::vector<float>(48000, 1.0f)});
  auto c = chop_with(state_of(path, {Slice::of(0.0, 1.0)}), plain({{"keymap", 1}}));
  const auto out = play(*c, {note_on(0, 36)}, 24000);
  // tanh(1) is about 0.7616, so full scale comes out at 0.8 + 0.2 x 0.7616 = 0.9523. Frame 20000
  // lies well past the fade-in and well before the slice's end at 48000.
  EXPECT_NEAR(out.left[20000], 0.8f + 0.2f * std::tanh(1.0f), 2e-4);
  EXPECT_NEAR(c->tap()->meter(SLOT_PEAK), 0.9523f, 2e-4);
}

TEST(ChopProcessor, RealTimeSafeWithEveryEffectOn) {
  const Fixture f;
  auto c = chop_with(f.state, {{"keymap", 1}, {"squash", 0.5}, {"comp", 0.5}, {"delay", 0.5}, {"reverb", 0.5},
                               {"filter", 3}, {"wobble", 0.5}, {"drive", 0.5}, {"crush", 0.5}, {"stutter", 3}});
  // Played outside the guards, so whatever the effects allocate in their first blocks is not
  // counted.
  play(*c, {note_on(0, 36)}, 4096);  // first blocks of the effects
  // Built before the guard opens, because filling a map allocates and would be counted against the
  // processor. The same goes for the buffers and events further down.
  const ParamMap other = {{"keymap", 0}, {"squash", 0.7}, {"delay_sync", 1.0}, {"reverb_size", 0.8}, {"comp", 0.2}};
  std::vector<plenvor::test::Timed> notes;
  for (uint8_t k = 0; k < 24; ++k) notes.push_back(note_on(k * 300, 36 + k % 4, 20 + k));
  notes.push_back(controller(9000, 120));
  {
    plenvor::test::NoAllocScope guard;
    c->set_params(other);
    c->reset();
    EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  }
  std::vector<float> l(512), r(512);
  std::vector<plenvor::dsp::MidiEvent> events;
  for (const auto& n : notes) {
    events.push_back(n.event);
    // The test's timed notes keep their frame apart from the event, so it is copied into the event
    // here.
    events.back().frame = static_cast<uint32_t>(n.frame);
  }
  // The second guard covers 40 blocks of 512 frames, 20480 in all. The notes arrive in the second
  // block, so the blocks after it run with voices sounding or fading under the changed effects.
  plenvor::test::NoAllocScope guard;
  for (size_t b = 0; b < 40; ++b) {
    plenvor::dsp::ProcessCtx ctx;
    ctx.playing = true;
    ctx.position = b * 512;
    if (b == 1) ctx.midi = events;  // frames of 0 .. 9000, most past the block: applied at its end
    c->process(l, r, ctx);
  }
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  EXPECT_TRUE(plenvor::test::all_finite(l));
}

}  // namespace
