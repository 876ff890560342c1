// The analog synthesizer's note generator, driven alone: settings, held keys and the block layout
// in, timed events out, compared with the step grid's closed form t(k) = origin + k L (+ swing L
// on odd steps).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/kavra/seq.h"

namespace {

using namespace plenvor::dsp::kavra::seq;

constexpr double L = 6000.0;  // a 1/16 step at 120 BPM, 48 kHz

struct KeyAt {
  uint64_t time;
  uint8_t note;
  bool on;
  uint8_t velocity = 100;
};

// Events due before `end`, pulled in blocks of `block` frames, with key changes applied at their
// frames (a key at a block's frame is applied after the events due before it).
std::vector<GenEvent> run(Gen g, std::vector<KeyAt> keys, uint64_t end, uint64_t block = 256, bool playing = false) {
  g.step_len = L;
  std::vector<GenEvent> out;
  size_t next = 0;
  for (uint64_t at = 0; at < end; at += block) {
    const uint64_t stop = std::min(at + block, end);
    for (; next < keys.size() && keys[next].time < stop; ++next) {
      const KeyAt& k = keys[next];
      while (auto e = g.pop_due(k.time)) out.push_back(*e);
      if (k.on) {
        g.key_on(k.note, k.velocity, k.time, playing);
      } else if (auto off = g.key_off(k.note)) {
        out.push_back({k.time, NOTE_OFF, false, false, *off, 0});
      }
    }
    while (auto e = g.pop_due(stop)) out.push_back(*e);
  }
  return out;
}

std::vector<int> started_notes(const std::vector<GenEvent>& events) {
  std::vector<int> notes;
  for (const GenEvent& e : events)
    if (e.kind != NOTE_OFF) notes.push_back(e.note);
  return notes;
}

uint64_t grid(double origin, int64_t k, double swing = 0.0) {
  return static_cast<uint64_t>(std::llround(origin + L * k + ((k & 1) ? swing * L : 0.0)));
}

Gen arp(uint64_t mode, uint64_t octaves, float gate = 0.5f) {
  Gen g;
  g.arp_on = true;
  g.mode = mode;
  g.octaves = octaves;
  g.gate = gate;
  return g;
}

TEST(KavraGen, ArpeggiatorModes) {
  const std::vector<KeyAt> chord = {{100, 60, true}, {100, 64, true}, {100, 67, true}};
  const std::vector<KeyAt> pressed = {{100, 64, true}, {100, 60, true}, {100, 67, true}};
  const struct {
    uint64_t mode, octaves;
    std::vector<KeyAt> keys;
    std::vector<int> notes;
  } cases[] = {
      {UP, 2, chord, {60, 64, 67, 72, 76, 79, 60, 64}},
      {UP_DOWN, 1, chord, {60, 64, 67, 64, 60, 64, 67, 64}},
      {DOWN, 1, chord, {67, 64, 60, 67, 64, 60, 67, 64}},
      {ORDER, 1, pressed, {64, 60, 67, 64, 60, 67, 64, 60}},
      {UP, 1, pressed, {60, 64, 67, 60, 64, 67, 60, 64}},
      {9, 1, chord, {60, 64, 67, 60, 64, 67, 60, 64}},  // a later mode number plays up
      {UP_DOWN, 1, {{100, 60, true}}, {60, 60, 60, 60, 60, 60, 60, 60}},
  };
  for (const auto& c : cases) {
    const auto events = run(arp(c.mode, c.octaves), c.keys, 100 + 7 * 6000 + 10);
    EXPECT_EQ(started_notes(events), c.notes) << c.mode;
  }
}

TEST(KavraGen, ArpeggiatorGridGateAndSwing) {
  for (const float swing : {0.0f, 0.5f, 0.17f}) {
    Gen g = arp(UP, 1, 0.5f);
    g.swing = swing;
    const auto events = run(g, {{1000, 60, true}, {1000, 64, true}}, 1000 + 6 * 6000 + 4000);
    // On at every step, off half a step later; each step's note-off precedes the next note-on.
    ASSERT_GE(events.size(), 12u);
    for (int64_t k = 0; k < 6; ++k) {
      const GenEvent& on = events[2 * k];
      const GenEvent& off = events[2 * k + 1];
      EXPECT_EQ(on.kind, NOTE_ON);
      EXPECT_EQ(on.time, grid(1000, k, swing)) << k << " swing " << swing;
      EXPECT_EQ(on.velocity, 100);
      EXPECT_EQ(off.kind, NOTE_OFF);
      EXPECT_EQ(off.note, on.note);
      EXPECT_EQ(off.time, on.time + 3000);
    }
  }
}

TEST(KavraGen, FullGateGlidesFromNoteToNote) {
  const auto events = run(arp(UP, 1, 1.0f), {{0, 60, true}, {0, 64, true}}, 4 * 6000);
  ASSERT_EQ(events.size(), 4u);  // no note-offs: each note runs into the next
  EXPECT_EQ(events[0].kind, NOTE_ON);
  EXPECT_FALSE(events[0].glide);
  for (size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(events[k].kind, LEGATO_ON);
    EXPECT_TRUE(events[k].glide);
    EXPECT_EQ(events[k].time, grid(0, static_cast<int64_t>(k)));
  }
}

TEST(KavraGen, GateBelowFullEndsTheNoteAtTheNextStep) {
  // A gate of 0.9 with swing 0.3: the off of an odd (late) step falls after the next step, so
  // that step ends the note itself before its own starts.
  Gen g = arp(UP, 1, 0.9f);
  g.swing = 0.3f;
  const auto events = run(g, {{0, 60, true}, {0, 64, true}}, 3 * 6000);
  std::vector<std::pair<uint64_t, uint8_t>> seen;
  for (const GenEvent& e : events) seen.emplace_back(e.time, e.kind);
  const std::vector<std::pair<uint64_t, uint8_t>> expected = {
      {0, NOTE_ON}, {5400, NOTE_OFF}, {7800, NOTE_ON}, {12000, NOTE_OFF}, {12000, NOTE_ON}, {17400, NOTE_OFF}};
  EXPECT_EQ(seen, expected);
}

TEST(KavraGen, ReleasingTheLastKeyStopsAndEndsTheNote) {
  Gen g = arp(UP, 1, 1.0f);
  g.step_len = L;
  g.key_on(60, 90, 0, false);
  ASSERT_TRUE(g.pop_due(1).has_value());
  EXPECT_EQ(g.shown_step, 0);
  EXPECT_EQ(g.key_off(60), std::optional<uint8_t>(60));
  EXPECT_FALSE(g.running);
  EXPECT_EQ(g.shown_step, -1);
  EXPECT_FALSE(g.pop_due(100000).has_value());
}

TEST(KavraGen, LatchKeepsPlayingAndANewChordReplacesIt) {
  Gen g = arp(UP, 1);
  g.arp_latch = true;
  const auto events = run(g,
                          {{0, 60, true}, {0, 64, true}, {100, 60, false}, {100, 64, false},
                           {4 * 6000 + 10, 67, true}, {4 * 6000 + 10, 70, true}},
                          8 * 6000);
  // The count runs on: the new chord enters at its place in the cycle.
  EXPECT_EQ(started_notes(events), (std::vector<int>{60, 64, 60, 64, 60, 70, 67, 70}));
}

TEST(KavraGen, OrderModeKeepsTheOrderOfTheOthersWhenOneIsReleased) {
  const auto events = run(arp(ORDER, 1), {{0, 67, true}, {0, 60, true}, {0, 64, true}, {6000 + 10, 60, false}},
                          6 * 6000);
  EXPECT_EQ(started_notes(events), (std::vector<int>{67, 60, 67, 64, 67, 64}));
}

TEST(KavraGen, RandomModeDrawsFromTheHeldNotes) {
  const auto events = run(arp(RANDOM, 2), {{0, 60, true}, {0, 64, true}}, 64 * 6000);
  const std::vector<int> notes = started_notes(events);
  ASSERT_EQ(notes.size(), 64u);
  std::vector<int> counts(128, 0);
  for (int n : notes) ++counts[n];
  for (int n : {60, 64, 72, 76}) EXPECT_GT(counts[n], 4) << n;
  EXPECT_EQ(counts[60] + counts[64] + counts[72] + counts[76], 64);
}

TEST(KavraGen, PlayingTransportStartsOnTheNextGridStep) {
  const auto events = run(arp(UP, 1), {{15000, 60, true}}, 40000, 256, true);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].time, 18000u);  // ceil(15000 / 6000) = step 3
  const auto exact = run(arp(UP, 1), {{12000, 60, true}}, 20000, 256, true);
  EXPECT_EQ(exact[0].time, 12000u);  // a key on the grid plays that step
}

Gen sequencer(uint64_t length) {
  Gen g;
  g.seq_on = true;
  g.length = length;
  return g;
}

std::vector<int32_t> positions(Gen g, int steps) {
  g.step_len = L;
  g.key_on(48, 100, 0, false);
  std::vector<int32_t> shown;
  for (int k = 0; k < steps; ++k) {
    while (g.pop_due(grid(0, k) + 1)) {
    }
    shown.push_back(g.shown_step);
  }
  return shown;
}

TEST(KavraGen, PatternWrapsAndRestartsAtAMeterSegment) {
  EXPECT_EQ(positions(sequencer(5), 12), (std::vector<int32_t>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
  Gen g = sequencer(16);
  g.set_meter_starts(true, true, 0.0, 7 * L);  // a new segment from step 7
  EXPECT_EQ(positions(g, 10), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 0, 1, 2}));
  Gen late = sequencer(4);
  late.set_meter_starts(true, false, -2 * L, 0.0);  // the segment began two steps before the key
  EXPECT_EQ(positions(late, 6), (std::vector<int32_t>{2, 3, 0, 1, 2, 3}));
}

TEST(KavraGen, SequencerTiesRestsGlidesAndAccents) {
  Gen g = sequencer(6);
  g.pattern[0] = {0, true, true, false, false};   // tied into a rest
  g.pattern[1] = {5, false, false, false, false}; // rest: the tied note sounds through
  g.pattern[2] = {7, true, false, true, true};    // accented, glides into the next
  g.pattern[3] = {12, true, false, false, false};
  g.pattern[4] = {0, false, false, false, false};
  g.pattern[5] = {0, false, false, false, false};
  const auto events = run(g, {{0, 48, true, 120}}, 6 * 6000);
  struct Seen {
    uint64_t time;
    uint8_t kind, note, velocity;
    bool glide, accent;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const GenEvent& e : events) seen.push_back({e.time, e.kind, e.note, e.velocity, e.glide, e.accent});
  const std::vector<Seen> expected = {
      {0, NOTE_ON, 48, 100, false, false},       // velocity capped at 100
      {12000, NOTE_OFF, 48, 0, false, false},    // held through step 1, ended at step 2
      {12000, NOTE_ON, 55, 127, false, true},    // an accent plays at 127
      {18000, LEGATO_ON, 60, 100, true, false},  // slides in from the glide step
      {21000, NOTE_OFF, 60, 0, false, false},    // gate 0.5
  };
  EXPECT_EQ(seen, expected);
}

TEST(KavraGen, LatchedSequencerFollowsTheNewestKey) {
  Gen g = sequencer(2);
  g.seq_latch = true;
  g.gate = 0.5f;
  const auto events = run(g, {{0, 48, true}, {10, 48, false}, {6000 + 10, 53, true}, {6000 + 20, 53, false}}, 4 * 6000);
  EXPECT_EQ(started_notes(events), (std::vector<int>{48, 48, 53, 53}));  // 53 came after step 1
}

TEST(KavraGen, EventsDoNotDependOnTheBlockLayout) {
  Gen g = arp(UP_DOWN, 2, 0.7f);
  g.swing = 0.33f;
  const std::vector<KeyAt> keys = {{333, 60, true}, {900, 63, true}, {20000, 67, true}, {45000, 63, false},
                                   {61000, 60, false}, {70001, 72, true}};
  const auto reference = run(g, keys, 100000, 1);
  ASSERT_GT(reference.size(), 20u);
  for (const uint64_t block : {32u, 256u, 1000u}) {
    const auto events = run(g, keys, 100000, block);
    ASSERT_EQ(events.size(), reference.size()) << block;
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].time, reference[i].time) << block << " at " << i;
      EXPECT_EQ(events[i].note, reference[i].note) << block << " at " << i;
      EXPECT_EQ(events[i].kind, reference[i].kind) << block << " at " << i;
    }
  }
}

TEST(KavraGen, TempoChangeKeepsTheNextStepInPlace) {
  Gen g = arp(UP, 1);
  g.step_len = L;
  g.key_on(60, 100, 0, false);
  while (g.pop_due(13000)) {
  }
  ASSERT_EQ(g.next_step, 3);
  const uint64_t before = g.step_time(3);
  g.set_step_len(4000.0);
  EXPECT_EQ(g.step_time(3), before);
  EXPECT_EQ(g.step_time(4), before + 4000);
}

}  // namespace
