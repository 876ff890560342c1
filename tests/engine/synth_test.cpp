// The basic synth: voice allocation, envelope timing, oscillator band limiting and the filter's
// response, measured on its voices and its output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/synth/synth.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/notes.h"
#include "support/signal.h"
#include "support/fft_power.h"

namespace {

using plenvor::dsp::MidiEvent;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::synth::Synth;
using plenvor::dsp::synth::Voice;
using namespace plenvor::dsp::synth;
using plenvor::test::controller;
using plenvor::test::note_off;
using plenvor::test::note_on;
using plenvor::test::play;
using plenvor::test::Stereo;

constexpr float SR = 48000.0f;

Synth made(const ParamMap& params, float sr = SR) {
  Synth s;
  s.prepare(sr, 1024);
  s.set_params(params);
  return s;
}

// Processes one block of `frames` with the given events (offsets within the block).
std::vector<float> block(Synth& s, std::vector<MidiEvent> events, size_t frames) {
  std::vector<float> l(frames), r(frames);
  ProcessCtx ctx;
  ctx.midi = events;
  s.process(l, r, ctx);
  return l;
}

MidiEvent at(plenvor::test::Timed t) {
  t.event.frame = static_cast<uint32_t>(t.frame);
  return t.event;
}
MidiEvent on(uint8_t note, uint32_t frame = 0, uint8_t velocity = 100) {
  return at(note_on(frame, note, velocity));
}
MidiEvent off(uint8_t note, uint32_t frame = 0) { return at(note_off(frame, note)); }

std::vector<uint8_t> notes_of(const Synth& s) {
  std::vector<uint8_t> out;
  for (const Voice& v : s.voices()) out.push_back(v.note);
  return out;
}

TEST(Synth, SeventeenthNoteTakesTheFirstNotesVoiceAndRestartsIt) {
  Synth s = made({});
  std::vector<MidiEvent> held;
  for (uint8_t k = 0; k < 16; ++k) held.push_back(on(40 + k));
  block(s, held, 512);
  EXPECT_GT(s.voices()[0].level, 0.5f);
  block(s, {on(70, 100)}, 100);  // at the block's end: applied after its 100 frames
  EXPECT_EQ(s.voices()[0].note, 70);
  EXPECT_EQ(s.voices()[0].level, 0.0f);
  EXPECT_EQ(s.voices()[0].stage, ATTACK);
  EXPECT_EQ(s.voices()[0].serial, 17u);
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(s.voices()[i].note, 40 + i);
  // The next steal takes the next oldest, even when a newer voice is already releasing: only an
  // idle voice is taken before the oldest.
  block(s, {off(50), on(71)}, 1);
  EXPECT_EQ(s.voices()[10].stage, RELEASE);
  EXPECT_EQ(s.voices()[1].note, 71);
  block(s, {}, 48000);  // the released voice falls silent
  EXPECT_EQ(s.voices()[10].stage, IDLE);
  block(s, {on(72)}, 1);
  EXPECT_EQ(s.voices()[10].note, 72);
}

TEST(Synth, NoteOffReleasesEveryVoiceOfItsNoteAndNothingElse) {
  Synth s = made({});
  block(s, {on(60), on(60), on(64)}, 1000);
  EXPECT_EQ(notes_of(s)[0], 60);
  EXPECT_EQ(notes_of(s)[1], 60);
  block(s, {off(60)}, 1);
  EXPECT_EQ(s.voices()[0].stage, RELEASE);
  EXPECT_EQ(s.voices()[1].stage, RELEASE);
  EXPECT_NE(s.voices()[2].stage, RELEASE);
  // Velocity 0 is a note off too; the channel does not matter.
  block(s, {note_on(0, 64, 0, 9).event}, 1);
  EXPECT_EQ(s.voices()[2].stage, RELEASE);
}

TEST(Synth, ASecondNoteOffForAReleasingNoteChangesNothing) {
  Synth once = made({}), twice = made({});
  const Stereo a = play(once, {note_on(0, 60), note_off(2000, 60)}, 12000);
  const Stereo b = play(twice, {note_on(0, 60), note_off(2000, 60), note_off(4000, 60)}, 12000);
  EXPECT_EQ(a.left, b.left);
}

// Samples from a note on until the envelope reaches full level and the stage moves to decay.
size_t attack_samples(Synth& s) {
  block(s, {on(60)}, 0);
  for (size_t n = 1; n < 200000; ++n) {
    block(s, {}, 1);
    if (s.voices()[0].stage != ATTACK) {
      EXPECT_EQ(s.voices()[0].level, 1.0f);
      return n;
    }
  }
  return 0;
}

TEST(Synth, AttackTakesItsLength) {
  struct Case {
    double attack_ms;
    float sr;
    size_t samples;
  };
  const Case cases[] = {{0.01, 48000, 1}, {5, 48000, 240}, {20, 44100, 882}, {1000, 96000, 96000}};
  Synth fastest = made({{"attack_ms", 0.5}});
  EXPECT_EQ(attack_samples(fastest), 24u);
  for (const auto& c : cases) {
    Synth s = made({{"attack_ms", c.attack_ms}}, c.sr);
    // The level sums the step in floats: rounding moves a long attack's end by up to 0.2 %.
    EXPECT_NEAR(static_cast<double>(attack_samples(s)), static_cast<double>(c.samples),
                1.0 + c.samples / 500.0)
        << c.attack_ms << " ms at " << c.sr;
  }
}

// The envelope level of voice 0 after `frames` more frames.
float level_after(Synth& s, size_t frames) {
  block(s, {}, frames);
  return s.voices()[0].level;
}

TEST(Synth, DecayHasAQuarterOfItsTimeAsTimeConstantAndReleaseFalls60dB) {
  Synth s = made({{"attack_ms", 0.5}, {"decay_ms", 400.0}, {"sustain", 0.5}, {"release_ms", 300.0}});
  block(s, {on(60)}, 24);
  ASSERT_EQ(s.voices()[0].stage, DECAY);
  // 100 ms (a quarter of 400 ms) later, the distance to the sustain level has fallen by e.
  EXPECT_NEAR(level_after(s, 4800) - 0.5f, 0.5f / std::exp(1.0f), 1e-4f);
  level_after(s, 48000);
  EXPECT_EQ(s.voices()[0].stage, SUSTAIN);
  EXPECT_NEAR(s.voices()[0].level, 0.5f, 0.001f);
  const float held = s.voices()[0].level;
  block(s, {off(60)}, 0);
  EXPECT_NEAR(20.0 * std::log10(level_after(s, 14400) / held), -6.9 * 20.0 / std::log(10.0), 0.05);
  // Below 1e-4 (80 dB under full level) the voice goes idle.
  level_after(s, 14400 * 2);
  EXPECT_EQ(s.voices()[0].stage, IDLE);
}

TEST(Synth, SustainZeroKeepsAVoiceBelowAThousandthUntilItsNoteOff) {
  Synth s = made({{"sustain", 0.0}, {"decay_ms", 10.0}});
  block(s, {on(60)}, 48000 * 2);
  EXPECT_EQ(s.voices()[0].stage, SUSTAIN);
  EXPECT_GT(s.voices()[0].level, 0.0f);
  EXPECT_LT(s.voices()[0].level, 0.001f);
  EXPECT_EQ(s.tap()->meter(Synth::METER_VOICES), 1.0f);
  block(s, {off(60)}, 48000);
  EXPECT_EQ(s.voices()[0].stage, IDLE);
  EXPECT_EQ(s.tap()->meter(Synth::METER_VOICES), 0.0f);
}

TEST(Synth, AllSoundOffAndAllNotesOffReleaseWithTheReleaseTime) {
  for (uint8_t number : {120, 123}) {
    Synth s = made({{"wave", 3.0}, {"release_ms", 500.0}});
    const Stereo out = play(s, {note_on(0, 60), note_on(0, 67), controller(24000, number)}, 24480);
    EXPECT_EQ(s.voices()[0].stage, RELEASE);
    EXPECT_EQ(s.voices()[1].stage, RELEASE);
    // 10 ms after the controller the voices sound at e^(-6.9 / 50) of the sustain level.
    EXPECT_NEAR(s.voices()[0].level, 0.7f * std::exp(-6.9f / 50.0f), 1e-3f) << int(number);
    float before = 0.0f, after = 0.0f;
    for (size_t i = 0; i < 480; ++i) {
      before = std::max(before, std::fabs(out.left[23520 + i]));
      after = std::max(after, std::fabs(out.left[24000 + i]));
    }
    EXPECT_GT(after, 0.75f * before);
  }
}

TEST(Synth, AnEventBeyondTheBlockIsAppliedAfterTheWholeBlock) {
  Synth s = made({{"wave", 3.0}});
  std::vector<float> first = block(s, {on(60, 300)}, 256);
  for (float v : first) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(s.voices()[0].stage, ATTACK);
  std::vector<float> second = block(s, {}, 256);
  EXPECT_NE(second[0], 0.0f);  // the triangle starts at +1
}

TEST(Synth, WaveIsRoundedAndAnythingAboveSquareAndSinePlaysTheTriangle) {
  struct Case {
    double wave, same_as;
  };
  const Case cases[] = {{7.0, 3.0}, {2.5, 3.0}, {255.0, 3.0}, {-2.0, 0.0}, {0.49, 0.0}, {1.5, 2.0}};
  for (const auto& c : cases) {
    Synth a = made({{"wave", c.wave}}), b = made({{"wave", c.same_as}});
    EXPECT_EQ(play(a, {note_on(0, 57)}, 4096).left, play(b, {note_on(0, 57)}, 4096).left) << c.wave;
  }
  Synth sine = made({{"wave", 2.0}}), tri = made({{"wave", 3.0}});
  EXPECT_NE(play(sine, {note_on(0, 57)}, 4096).left, play(tri, {note_on(0, 57)}, 4096).left);
}

TEST(Synth, MalformedNoteMessagesStartNoVoice) {
  Synth s = made({});
  const MidiEvent bad[] = {
      {0, {0x90, 200, 100}, 3},  // note byte above 127
      {0, {0x90, 60, 200}, 3},   // velocity byte above 127
      {0, {0x90, 60, 100}, 2},   // too short
      {0, {0xA0, 60, 100}, 3},   // poly pressure
      {0, {0xB0, 121, 0}, 3},    // a controller other than 120 and 123
  };
  for (const MidiEvent& e : bad) {
    block(s, {e}, 64);
    EXPECT_EQ(s.tap()->meter(Synth::METER_VOICES), 0.0f) << int(e.data[0]) << " " << int(e.data[1]);
  }
  block(s, {on(60, 0, 1)}, 64);  // the lowest velocity plays
  EXPECT_EQ(s.tap()->meter(Synth::METER_VOICES), 1.0f);
  EXPECT_FLOAT_EQ(s.voices()[0].velocity, 1.0f / 127.0f);
}

// The rendered tone after `skip` frames, `length` frames long.
std::vector<float> tone(const ParamMap& params, uint8_t note, size_t skip, size_t length, float sr = SR) {
  Synth s = made(params, sr);
  const Stereo out = play(s, {note_on(0, note)}, skip + length);
  EXPECT_EQ(out.left, out.right);
  return {out.left.begin() + static_cast<long>(skip), out.left.end()};
}

TEST(Synth, PolyBlepSawAliasesAtLeast10dBLessThanANaiveSaw) {
  const auto rows = plenvor::test::golden_rows("synth_alias.csv");
  ASSERT_FALSE(rows.empty());
  constexpr size_t SIZE = 65536, SKIP = 2048;
  for (const auto& row : rows) {
    const auto note = static_cast<uint8_t>(row[0]);
    const double f0 = row[1], naive_db = row[2];
    // The same measurement on a naive saw made here must give the reference's figure.
    plenvor::dsp::Biquad lp;
    lp.set(plenvor::dsp::FilterKind::LowPass, SR, 18000.0f, 0.7071f, 0.0f);
    std::vector<float> naive(SKIP + SIZE);
    const float dt = static_cast<float>(f0 / SR);
    for (size_t i = 0; i < naive.size(); ++i)
      naive[i] = lp.tick(static_cast<float>(2.0 * std::fmod(static_cast<double>(i) * dt, 1.0) - 1.0));
    naive.erase(naive.begin(), naive.begin() + SKIP);
    EXPECT_NEAR(plenvor::test::alias_ratio_db(plenvor::test::spectrum(naive, SIZE, SR), f0), naive_db, 0.5);

    const ParamMap saw = {{"wave", 0.0},    {"cutoff", 18000.0}, {"resonance", 0.7071},
                          {"sustain", 1.0}, {"attack_ms", 0.5},  {"gain_db", 0.0}};
    const double ours =
        plenvor::test::alias_ratio_db(plenvor::test::spectrum(tone(saw, note, SKIP, SIZE), SIZE, SR), f0);
    EXPECT_LT(ours, naive_db - 10.0) << "note " << int(note);
  }
}

TEST(Synth, LowPassMatchesTheCookbookResponse) {
  const auto rows = plenvor::test::golden_rows("synth_lowpass.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const ParamMap sine = {{"wave", 2.0},    {"cutoff", row[0]}, {"resonance", row[1]},
                           {"sustain", 1.0}, {"attack_ms", 0.5}, {"gain_db", 0.0}};
    const auto note = static_cast<uint8_t>(row[2]);
    const std::vector<float> out = tone(sine, note, 4800, 48000);
    // Velocity 127, full level and 0 dB output gain: the amplitude is the filter's gain.
    EXPECT_NEAR(plenvor::test::to_db(plenvor::test::tone_amplitude(out, row[3], SR)), row[4], 0.02)
        << "cutoff " << row[0] << " Q " << row[1] << " note " << int(note);
  }
}

TEST(Synth, PitchFollowsTheSampleRate) {
  for (float sr : {44100.0f, 48000.0f, 96000.0f}) {
    const std::vector<float> out = tone({{"wave", 2.0}, {"sustain", 1.0}}, 60, 4096, 65536, sr);
    const auto s = plenvor::test::spectrum(out, 65536, sr);
    EXPECT_NEAR(s.peak_hz(100, 1000), 261.6256, 0.05) << sr;
  }
}

TEST(Synth, TapCarriesTheOutputAndTheVoices) {
  Synth s = made({});
  const Stereo out = play(s, {note_on(0, 60), note_on(0, 64), note_on(0, 67)}, 2048);
  const auto& ring = s.tap()->ring(0);
  EXPECT_EQ(ring.written(), 2048u);
  std::vector<float> latest(2048);
  ring.latest(latest);
  EXPECT_EQ(latest, out.left);
  EXPECT_EQ(s.tap()->meter(Synth::METER_VOICES), 3.0f);
  EXPECT_FLOAT_EQ(s.tap()->meter(Synth::METER_LEVEL), s.voices()[0].level);
}

TEST(Synth, ResetSilencesEveryVoice) {
  Synth s = made({});
  block(s, {on(60), on(64)}, 1000);
  s.reset();
  for (float v : block(s, {}, 256)) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(s.tap()->meter(Synth::METER_VOICES), 0.0f);
}

TEST(Synth, PlaysWithoutAllocating) {
  Synth s = made({});
  std::vector<float> l(256), r(256);
  std::vector<MidiEvent> events;
  for (uint8_t k = 0; k < 20; ++k) events.push_back(on(40 + k, k * 10));
  events.push_back({200, {0xB0, 123, 0}, 3});
  ProcessCtx ctx;
  ctx.midi = events;
  const ParamMap params = {{"wave", 1.0}, {"cutoff", 800.0}};
  EXPECT_NO_ALLOC(s.process(l, r, ctx));
  EXPECT_NO_ALLOC(s.set_params(params));
  EXPECT_NO_ALLOC(s.reset());
  EXPECT_TRUE(plenvor::test::all_finite(l));
}

}  // namespace
