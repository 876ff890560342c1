// The analog synthesizer's note assignment: priorities, duo, envelope triggers and the two glide
// curves, each against the closed form of its rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/kavra/notes.h"

namespace {

using namespace plenvor::dsp::kavra;
using namespace plenvor::dsp::kavra::notes;

struct Press {
  uint8_t note;
  bool on;
};

// Plays the presses and answers voice 1's and voice 2's notes (glide off, so pitches jump).
std::pair<float, float> after(const Settings& s, const std::vector<Press>& presses) {
  Notes n;
  for (const Press& p : presses) {
    if (p.on) {
      host_on(n, s, p.note, 100, false);
    } else {
      note_end(n, s, p.note);
    }
  }
  return {n.voice1.pitch, n.voice2.pitch};
}

TEST(KavraNotes, PrioritiesAndDuo) {
  Settings last, low, high, duo;
  low.priority = LOW;
  high.priority = HIGH;
  duo.duo = true;
  const struct {
    const Settings* s;
    std::vector<Press> presses;
    float v1, v2;
  } cases[] = {
      {&last, {{60, true}, {64, true}}, 64, 64},
      {&last, {{60, true}, {64, true}, {64, false}}, 60, 60},
      {&low, {{60, true}, {64, true}, {67, true}}, 60, 60},
      {&low, {{60, true}, {64, true}, {67, true}, {60, false}}, 64, 64},
      {&high, {{64, true}, {67, true}, {60, true}}, 67, 67},
      {&duo, {{48, true}, {55, true}}, 48, 55},
      {&duo, {{55, true}, {48, true}}, 48, 55},
      {&duo, {{48, true}, {55, true}, {60, true}}, 55, 60},  // only the last two count
      {&duo, {{48, true}}, 48, 48},
      {&last, {{60, true}, {64, true}, {60, true}, {60, false}}, 64, 64},  // a re-press is the newest
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto [v1, v2] = after(*cases[i].s, cases[i].presses);
    EXPECT_EQ(v1, cases[i].v1) << i;
    EXPECT_EQ(v2, cases[i].v2) << i;
  }
}

TEST(KavraNotes, SeventeenthKeyDropsTheOldest) {
  Notes n;
  const Settings s;
  for (uint8_t k = 40; k < 57; ++k) host_on(n, s, k, 100, false);
  EXPECT_EQ(n.held.count, 16u);
  EXPECT_EQ(n.held.lowest(), 41);
  EXPECT_EQ(n.held.entries[15].note, 56);
}

TEST(KavraNotes, EnvelopeTriggers) {
  Settings retrigger, legato;
  legato.env_legato = true;
  Notes a;
  EXPECT_EQ(host_on(a, retrigger, 60, 100, true), TRIGGER);
  EXPECT_EQ(host_on(a, retrigger, 64, 100, false), TRIGGER);  // every note restarts them
  EXPECT_EQ(note_end(a, retrigger, 64), KEEP);               // back to 60 without a new attack
  EXPECT_EQ(note_end(a, retrigger, 60), RELEASE);
  EXPECT_EQ(note_end(a, retrigger, 60), KEEP);  // absent: nothing happens
  Notes b;
  EXPECT_EQ(host_on(b, legato, 60, 100, true), TRIGGER);
  EXPECT_EQ(host_on(b, legato, 64, 100, false), KEEP);  // overlapping: running on
  EXPECT_EQ(note_end(b, legato, 64), KEEP);
  EXPECT_EQ(note_end(b, legato, 60), RELEASE);
  EXPECT_EQ(host_on(b, legato, 62, 100, false), TRIGGER);  // after silence (even while releasing)
  // Generated notes: a legato one triggers only an idle envelope.
  Notes c;
  const seq::GenEvent slide{0, seq::LEGATO_ON, true, false, 60, 100};
  EXPECT_EQ(generated_on(c, retrigger, slide, false), KEEP);
  EXPECT_EQ(generated_on(c, retrigger, slide, true), TRIGGER);
  EXPECT_EQ(c.held.count, 1u);  // a legato note replaces the list
}

// Frames until voice 1 is within `within` semitones of its target.
int frames_to(Notes& n, float within) {
  int frames = 0;
  while (std::abs(n.voice1.pitch - n.voice1.target) > within && frames < 1000000) {
    n.voice1.step();
    ++frames;
  }
  return frames;
}

TEST(KavraNotes, GlideTimesForBothCurves) {
  Settings s;
  s.glide_ms = 100.0f;  // 4800 frames at 48 kHz
  s.exponential = false;
  Notes lin;
  host_on(lin, s, 48, 100, true);
  EXPECT_EQ(lin.voice1.pitch, 48.0f);  // the first note never glides
  host_on(lin, s, 60, 100, false);
  for (int i = 0; i < 2400; ++i) lin.voice1.step();
  EXPECT_NEAR(lin.voice1.pitch, 54.0f, 1e-3);  // straight in pitch: half way at half the time
  EXPECT_EQ(frames_to(lin, 0.0f), 2400);  // there at 4800 frames, no sooner

  s.exponential = true;
  Notes ex;
  host_on(ex, s, 48, 100, true);
  host_on(ex, s, 60, 100, false);
  // 40 dB of the 12-semitone distance in the glide time: 0.12 st left after 4800 frames.
  for (int i = 0; i < 4800; ++i) ex.voice1.step();
  EXPECT_NEAR(ex.voice1.pitch, 60.0f - 0.12f, 2e-3);
}

TEST(KavraNotes, GlideModeLegatoGlidesOnlyOverlappingNotes) {
  Settings s;
  s.glide_ms = 50.0f;
  s.glide_always = false;
  Notes n;
  host_on(n, s, 48, 100, true);
  note_end(n, s, 48);
  host_on(n, s, 60, 100, false);  // after silence: jumps
  EXPECT_EQ(n.voice1.pitch, 60.0f);
  host_on(n, s, 67, 100, false);  // overlapping: glides
  EXPECT_EQ(n.voice1.pitch, 60.0f);
  EXPECT_EQ(n.voice1.target, 67.0f);
}

TEST(KavraNotes, GeneratedGlideTakesSeventyMillisecondsWithoutAGlideTime) {
  Settings s;
  s.exponential = false;
  Notes n;
  generated_on(n, s, {0, seq::NOTE_ON, false, false, 48, 100}, true);
  generated_on(n, s, {0, seq::LEGATO_ON, true, true, 55, 127}, false);
  EXPECT_EQ(n.voice1.total, 3360u);  // 70 ms at 48 kHz
  EXPECT_EQ(n.accent, 1.0f);
  EXPECT_FLOAT_EQ(n.velocity, 1.0f);
  generated_on(n, s, {0, seq::LEGATO_ON, false, false, 60, 100}, false);
  EXPECT_EQ(n.voice1.pitch, 60.0f);  // no glide flag and no glide time: a jump
}

}  // namespace
