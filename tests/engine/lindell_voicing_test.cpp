// The voicing search: which tones it keeps, how each style stacks them, where the bass goes and
// how the window and the previous chord steer the choice.
#include <gtest/gtest.h>

#include <vector>

#include "lindell/theory.h"
#include "lindell/voicing.h"

namespace {

using namespace plenvor::lindell;
using voicing::Notes;
using voicing::VoiceCfg;

voicing::Chord chord(std::string_view symbol) { return theory::ChordSym::parse(symbol)->rt(); }

VoiceCfg cfg(uint8_t style, uint8_t voices, uint8_t bass, bool rootless = false) {
  VoiceCfg c;
  c.style = style;
  c.voices = voices;
  c.bass = bass;
  c.rootless = rootless;
  c.range_lo = 52;
  c.range_hi = 84;
  c.register_ = 64;
  c.lead = true;
  return c;
}

std::vector<int> notes(const voicing::Voiced& v) { return {v.notes, v.notes + v.count}; }

TEST(LindellVoicing, StylesAndToneChoices) {
  struct Case {
    const char* symbol;
    VoiceCfg cfg;
    std::vector<int> voices;
    int bass;
  };
  const Case cases[] = {
      {"C", cfg(voicing::CLOSE, 4, 1), {60, 64, 67}, 48},
      {"C", cfg(voicing::OPEN, 4, 1), {55, 64, 67, 72}, 48},
      // Shell on a ninth chord: 3rd, 7th and 9th, neither root nor fifth.
      {"C9", cfg(voicing::SHELL, 4, 1), {62, 64, 70}, 48},
      // Rootless seventh: 3rd, 7th and 5th.
      {"Cmaj7", cfg(voicing::CLOSE, 3, 0, true), {59, 64, 67}, 0},
      // A slash chord without a separate bass gets its bass note under the voices.
      {"C/E", cfg(voicing::CLOSE, 4, 0), {52, 60, 64, 67}, 0},
  };
  for (const Case& c : cases) {
    const auto v = voicing::voice(chord(c.symbol), c.cfg, Notes{});
    EXPECT_EQ(notes(v), c.voices) << c.symbol << " style " << int(c.cfg.style);
    EXPECT_EQ(v.bass, c.bass) << c.symbol;
  }
}

TEST(LindellVoicing, ToneRules) {
  // A chord with no tones plays its root (with the bass under it).
  voicing::Chord empty{};
  const auto lone = voicing::voice(empty, cfg(voicing::CLOSE, 4, 1), {});
  EXPECT_EQ(notes(lone), std::vector<int>{60});
  EXPECT_EQ(lone.bass, 48);
  // A power chord keeps root and fifth in every style and voice count.
  for (uint8_t style = 0; style <= voicing::QUARTAL; ++style)
    for (uint8_t voices : {2, 4, 6}) {
      const auto v = voicing::voice(chord("C5"), cfg(style, voices, 0), {});
      for (int n : notes(v)) EXPECT_TRUE(n % 12 == 0 || n % 12 == 7) << n << " style " << int(style);
    }
  // A natural 11 over a major 3rd drops the 3rd.
  const auto eleven = voicing::voice(chord("C11"), cfg(voicing::CLOSE, 6, 1), {});
  for (int n : notes(eleven)) EXPECT_NE(n % 12, 4) << n;
  // Rootless with four tones leaves the root out, except over a diminished seventh.
  const auto rootless = voicing::voice(chord("Cm7"), cfg(voicing::CLOSE, 4, 0, true), {});
  for (int n : notes(rootless)) EXPECT_NE(n % 12, 0);
  const auto dim = voicing::voice(chord("Cdim7"), cfg(voicing::CLOSE, 4, 0, true), {});
  bool root = false;
  for (int n : notes(dim)) root |= n % 12 == 0;
  EXPECT_TRUE(root);
}

TEST(LindellVoicing, WindowAndLeading) {
  // A window narrower than six semitones is widened; a candidate partly outside still wins.
  VoiceCfg narrow = cfg(voicing::CLOSE, 4, 0);
  narrow.range_lo = 60;
  narrow.range_hi = 62;
  const auto v = voicing::voice(chord("C"), narrow, {});
  ASSERT_GT(v.count, 0);
  EXPECT_GE(v.notes[0], 48);
  EXPECT_LE(v.notes[v.count - 1], 80);
  // Leading from F-A-C keeps the common tone: C to F with lead picks the inversion nearest.
  Notes prev;
  prev.count = 3;
  prev.notes[0] = 60;
  prev.notes[1] = 64;
  prev.notes[2] = 67;
  const auto f = voicing::voice(chord("F"), cfg(voicing::CLOSE, 4, 0), prev);
  EXPECT_EQ(notes(f), (std::vector<int>{60, 65, 69}));
  // Voices beyond 127 are clamped and merged.
  VoiceCfg high = cfg(voicing::SPREAD, 6, 0);
  high.range_lo = 120;
  high.range_hi = 127;
  high.register_ = 127;
  const auto top = voicing::voice(chord("C13"), high, {});
  for (int i = 1; i < top.count; ++i) EXPECT_LT(top.notes[i - 1], top.notes[i]);
  EXPECT_LE(top.notes[top.count - 1], 127);
}

TEST(LindellVoicing, AllListsBassFirstThenVoices) {
  voicing::Voiced v;
  v.count = 3;
  v.notes[0] = 60;
  v.notes[1] = 64;
  v.notes[2] = 67;
  v.bass = 48;
  const Notes all = v.all();
  EXPECT_EQ(std::vector<int>(all.notes, all.notes + all.count), (std::vector<int>{48, 60, 64, 67}));
  v.bass = 60;  // a bass equal to a voice is listed once
  EXPECT_EQ(v.all().count, 3);
}

}  // namespace
