// The vocoder's carrier synth: chord stacking and note snapping against @tonaljs
// (tools/oracles/vocoder_chords_tonal.js), the harmony source's choice of chords, MIDI voice
// allocation, release and glide times, and the oscillators.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/channel_messages.h"
#include "dsp/tune/scales.h"
#include "dsp/vocoder/carrier.h"
#include "support/fft_power.h"
#include "support/golden.h"

namespace {

using namespace plenvor::dsp::vocoder;
using plenvor::dsp::ChannelMessage;
using plenvor::dsp::Message;
using plenvor::dsp::tune::mask_of;

constexpr float SR = 48000.0f;
const NoteMask C_MAJOR = mask_of(0, 0);

TEST(VocoderCarrier, ChordsAndNearestNotesMatchTonal) {
  const auto rows = plenvor::test::golden_rows("vocoder_chords_tonal.csv");
  ASSERT_GT(rows.size(), 4000u) << "tests/data/vocoder_chords_tonal.csv missing or short";
  for (const auto& row : rows) {
    const NoteMask mask = mask_of(unsigned(row[1]), unsigned(row[2]));
    const std::string where = "key " + std::to_string(int(row[1])) + " scale " + std::to_string(int(row[2]));
    if (row[0] == 0.0) {
      const ChordTones t = chord_tones(int32_t(row[3]), int64_t(row[4]), mask);
      ASSERT_EQ(t.count, size_t(row[5])) << where << " root " << row[3] << " kind " << row[4];
      for (size_t i = 0; i < 4; ++i)
        ASSERT_EQ(t.tones[i], int32_t(row[6 + i])) << where << " root " << row[3] << " kind " << row[4];
    } else {
      const float pitch = float(row[3] / 100.0);
      ASSERT_EQ(nearest_in_scale(pitch, mask), int32_t(row[4])) << where << " pitch " << pitch;
    }
  }
}

TEST(VocoderCarrier, PartExamples) {
  struct Chord {
    int32_t root;
    int64_t kind;
    NoteMask mask;
    std::vector<int32_t> tones;
  };
  const Chord chords[] = {
      {60, 3, C_MAJOR, {60, 64, 67}},
      {62, 3, C_MAJOR, {62, 65, 69}},
      {71, 3, C_MAJOR, {71, 74, 77}},
      {60, 5, C_MAJOR, {60, 67, 76}},
      {60, 4, mask_of(0, 2), {60, 64, 67, 71}},
      {61, 3, C_MAJOR, {61, 64, 67}},
      {60, 9, C_MAJOR, {60}},  // an unknown kind stacks nothing
  };
  for (const Chord& c : chords) {
    const ChordTones t = chord_tones(c.root, c.kind, c.mask);
    ASSERT_EQ(t.count, c.tones.size()) << c.root;
    for (size_t i = 0; i < t.count; ++i) EXPECT_EQ(t.tones[i], c.tones[i]) << c.root << " kind " << c.kind;
  }
  EXPECT_EQ(nearest_in_scale(61.5f, C_MAJOR), 62);
  EXPECT_EQ(nearest_in_scale(61.0f, C_MAJOR), 60);
  EXPECT_EQ(nearest_in_scale(61.2f, NoteMask{}), 61);  // nothing in the mask: the pitch rounded
}

// The sung pitch held for `ms`, one analysis every 2 ms, the clock moving as the ticks do.
void sing(Carrier& c, float pitch, float ms, const CarrierSettings& s) {
  for (float t = 0.0f; t < ms; t += 2.0f) {
    c.clock += 96;
    c.on_pitch(pitch, s, SR);
  }
}

TEST(VocoderCarrier, HarmonyChoosesAndKeepsChords) {
  CarrierSettings s;  // harmony, C major, root 48
  s.mask = C_MAJOR;
  Carrier c;
  // E with no chord held: C (I, weight 1) over E minor (iii) and A minor (vi).
  sing(c, 64.1f, 10.0f, s);
  EXPECT_TRUE(c.tracking);
  EXPECT_EQ(c.tracked, 48);
  // F leaves the C chord: held while it is new, then F major (IV, sharing C) over D minor.
  sing(c, 65.0f, 100.0f, s);
  EXPECT_EQ(c.tracked, 48);
  sing(c, 65.0f, 500.0f, s);
  EXPECT_EQ(c.tracked, 53);
  // A held G chord stays while the voice sings one of its notes, however long.
  c.tracked = 55;
  sing(c, 62.0f, 2000.0f, s);
  EXPECT_EQ(c.tracked, 55);
  // Chord roots lie within root - 5 ... root + 6.
  sing(c, 69.0f, 1000.0f, s);  // A: F major shares A and C with nothing held... any chord with A
  EXPECT_GE(c.tracked, 43);
  EXPECT_LE(c.tracked, 54);
  EXPECT_EQ(c.follow_offset, 0.0f);

  // The voices take the chord's notes.
  c.tracked = 48;
  c.assign_chord(s);
  EXPECT_EQ(c.voices[0].target_pitch, 48.0f);
  EXPECT_EQ(c.voices[1].target_pitch, 52.0f);
  EXPECT_EQ(c.voices[2].target_pitch, 55.0f);
  EXPECT_EQ(c.voices[3].target_level, 0.0f);
}

TEST(VocoderCarrier, FollowWaitsForAStableNote) {
  CarrierSettings s;
  s.mask = C_MAJOR;
  s.notes = FOLLOW;
  s.snap = 0.5f;
  Carrier c;
  sing(c, 60.2f, 10.0f, s);
  EXPECT_EQ(c.tracked, 60);
  EXPECT_NEAR(c.follow_offset, 0.1f, 1e-5f);
  // D for less than 45 ms: not yet; then taken.
  sing(c, 62.0f, 30.0f, s);
  EXPECT_EQ(c.tracked, 60);
  sing(c, 62.0f, 30.0f, s);
  EXPECT_EQ(c.tracked, 62);
  // A leap of more than 8 semitones waits 120 ms.
  sing(c, 72.0f, 100.0f, s);
  EXPECT_EQ(c.tracked, 62);
  sing(c, 72.0f, 40.0f, s);
  EXPECT_EQ(c.tracked, 72);
}

ChannelMessage on(uint8_t note, uint8_t velocity = 127) { return {Message::NOTE_ON, 0, note, velocity}; }

TEST(VocoderCarrier, MidiVoicesStealTheOldestAndReleaseByKey) {
  CarrierSettings s;
  s.notes = MIDI;
  Carrier c;
  for (uint8_t k = 0; k < 8; ++k) c.on_note(on(uint8_t(60 + k)), s);
  for (size_t v = 0; v < 8; ++v) EXPECT_EQ(c.voices[v].note, 60 + int(v));
  // A ninth note takes the voice of the oldest (60); a repeated key keeps its voice.
  c.on_note(on(72), s);
  EXPECT_EQ(c.voices[0].note, 72);
  c.on_note(on(65, 64), s);
  EXPECT_EQ(c.voices[5].note, 65);
  EXPECT_NEAR(c.voices[5].target_level, 0.5f + 0.5f * 64.0f / 127.0f, 1e-6f);
  c.on_note(on(73), s);
  EXPECT_EQ(c.voices[1].note, 73);  // 61 is now the oldest
  c.on_note({Message::NOTE_OFF, 0, 73, 0}, s);
  EXPECT_EQ(c.voices[1].note, NO_NOTE);
  EXPECT_EQ(c.voices[1].target_level, 0.0f);
  // A released voice is taken before a held one.
  c.on_note(on(80), s);
  EXPECT_EQ(c.voices[1].note, 80);
  c.on_note({Message::ALL_NOTES_OFF, 0, 123, 0}, s);
  for (const CarrierVoice& v : c.voices) EXPECT_EQ(v.target_level, 0.0f);
  // In the other modes notes are consumed without effect.
  s.notes = CHORD;
  c.on_note(on(60), s);
  for (const CarrierVoice& v : c.voices) EXPECT_EQ(v.note, NO_NOTE);
}

TEST(VocoderCarrier, KeyByte255IsNeverTheNoNoteMark) {
  CarrierSettings s;
  s.notes = MIDI;
  Carrier c;
  c.on_note(on(60), s);
  // Messages carrying a key of 255 never become notes, so a note-off with it cannot release the
  // free voices, nor a note-on take a voice as "already holding" it.
  const plenvor::dsp::MidiEvent off255{0, {0x80, 255, 0}, 3}, on255{0, {0x90, 255, 100}, 3};
  c.on_note(plenvor::dsp::read_message(on255), s);
  c.on_note(plenvor::dsp::read_message(off255), s);
  EXPECT_EQ(c.voices[0].note, 60);
  EXPECT_EQ(c.voices[0].target_level, 1.0f);
  for (size_t v = 1; v < 8; ++v) EXPECT_EQ(c.voices[v].target_level, 0.0f);
  EXPECT_EQ(c.stamps, 1u);
}

// Ticks until a voice's level falls below 1/e of where it started.
size_t fall_ticks(Carrier& c, const CarrierSettings& s) {
  const float start = c.voices[0].level;
  size_t ticks = 0;
  while (c.voices[0].level > start / std::exp(1.0f) && ticks < 100000) {
    c.update_voices(s, SR);
    ++ticks;
  }
  return ticks;
}

TEST(VocoderCarrier, ReleaseAndGlideTimes) {
  for (const uint8_t notes : {uint8_t(MIDI), uint8_t(CHORD)}) {
    CarrierSettings s;
    s.notes = notes;
    s.glide_ms = 500.0f;
    Carrier c;
    c.voices[0].target_level = 1.0f;
    c.voices[0].target_pitch = 60.0f;
    for (int i = 0; i < 3000; ++i) c.update_voices(s, SR);
    c.voices[0].target_pitch = 72.0f;
    c.update_voices(s, SR);
    // MIDI ignores the glide; the other sources move toward the target.
    if (notes == MIDI) {
      EXPECT_EQ(c.voices[0].sounding_pitch, 72.0f);
    }
    else
      EXPECT_LT(c.voices[0].sounding_pitch, 60.1f);
    c.voices[0].target_level = 0.0f;
    const double seconds = double(fall_ticks(c, s)) * 16.0 / SR;
    EXPECT_NEAR(seconds, notes == MIDI ? 0.03 : 0.12, 0.001) << int(notes);
  }
}

TEST(VocoderCarrier, OscillatorsPerVoiceAndPitch) {
  struct Case {
    uint8_t wave;
    float detune;
    size_t oscillators;
  };
  for (const Case& k : {Case{SAW, 0.01f, 1}, Case{SQUARE, 0.0f, 1}, Case{PULSE, 0.02f, 3}, Case{SAW, 1.0f, 3},
                        Case{SUPER, 0.0f, 5}}) {
    CarrierSettings s;
    s.notes = MIDI;
    s.wave = k.wave;
    s.detune = k.detune;
    Carrier c;
    c.on_note(on(69), s);
    c.update_voices(s, SR);
    EXPECT_EQ(c.oscillators, k.oscillators) << int(k.wave);
  }
  // One saw voice on A4 sounds at 440 Hz.
  CarrierSettings s;
  s.notes = MIDI;
  s.wave = SAW;
  s.detune = 0.0f;
  Carrier c;
  c.on_note(on(69), s);
  std::vector<float> out(16384);
  for (size_t at = 0; at < out.size(); at += 16) {
    c.update_voices(s, SR);
    c.render(out.data() + at, 16, s.wave);
  }
  const auto spectrum = plenvor::test::spectrum(std::span(out).subspan(4096), 8192, SR);
  EXPECT_NEAR(spectrum.peak_hz(300.0, 600.0), 440.0, 1.0);
  EXPECT_GT(c.presence, 0.99f);
}

}  // namespace
