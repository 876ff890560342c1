// The chord instrument's processor driven block by block: trigger maps, counted notes, strums,
// latch, cues, the arpeggiator's grid and hostile input, with the allocation guard on every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "commands/lindell.h"
#include "dsp/handover.h"
#include "dsp/lindell/proc.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor;
using namespace plenvor::lindell;
using dsp::MidiEvent;
using dsp::ParamMap;

struct Ev {
  uint64_t frame;
  uint8_t status, d1, d2;
  bool on() const { return (status & 0xF0) == 0x90 && d2 > 0; }
  bool off() const { return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && d2 == 0); }
};

struct In {
  uint64_t frame;
  MidiEvent event;
};
In on(uint64_t f, uint8_t note, uint8_t vel = 100, uint8_t ch = 0) { return {f, {0, {uint8_t(0x90 | ch), note, vel}, 3}}; }
In off(uint64_t f, uint8_t note, uint8_t ch = 0) { return {f, {0, {uint8_t(0x80 | ch), note, 0}, 3}}; }

// A processor, its clock and everything it sent, at absolute frames.
struct Rig {
  proc::Lindell p;
  std::vector<MidiEvent> storage;
  uint64_t now = 0;
  std::vector<Ev> sent;
  bool playing = false;
  uint64_t song = 0;  // song position of frame 0
  double bpm = 120;

  explicit Rig(const ParamMap& params = {}, size_t capacity = 1024) : storage(capacity) {
    p.prepare(48000, 1024);
    p.set_params(params);
  }
  void set(const ParamMap& params) {
    auto box = dsp::hand_over(std::make_unique<Built>(build(params, state_of(std::nullopt))));
    p.install_prebuilt(*box);
  }
  // Renders `frames` more frames in blocks, feeding the events due in each block; event frames
  // count from the start of this run.
  std::vector<Ev> run(std::vector<In> events, uint64_t frames, uint32_t block = 256) {
    std::stable_sort(events.begin(), events.end(), [](const In& a, const In& b) { return a.frame < b.frame; });
    std::vector<Ev> got;
    size_t next = 0;
    const uint64_t start = now, end = now + frames;
    for (In& e : events) e.frame += start;
    std::vector<MidiEvent> in;
    in.reserve(events.size());
    while (now < end) {
      const uint32_t n = uint32_t(std::min<uint64_t>(block, end - now));
      in.clear();
      for (; next < events.size() && events[next].frame < now + n; ++next) {
        MidiEvent e = events[next].event;
        e.frame = uint32_t(events[next].frame - std::min(events[next].frame, now));
        in.push_back(e);
      }
      dsp::MidiOut out(storage);
      dsp::ProcessCtx ctx;
      ctx.playing = playing;
      ctx.bpm = bpm;
      ctx.position = song + now;
      {
        test::NoAllocScope guard;
        p.process_midi(n, ctx, in, 0, out);
        EXPECT_EQ(guard.counts(), test::AllocCounts{}) << "process_midi at frame " << now;
      }
      for (const MidiEvent& e : out.events()) got.push_back({now + e.frame, e.data[0], e.data[1], e.data[2]});
      now += n;
    }
    sent.insert(sent.end(), got.begin(), got.end());
    return got;
  }
  bool silent() const {
    for (int n = 0; n < 128; ++n)
      if (p.note_count(uint8_t(n))) return false;
    return true;
  }
};

std::vector<int> ons(const std::vector<Ev>& evs) {
  std::vector<int> v;
  for (const Ev& e : evs)
    if (e.on()) v.push_back(e.d1);
  return v;
}
std::vector<uint64_t> on_frames(const std::vector<Ev>& evs) {
  std::vector<uint64_t> v;
  for (const Ev& e : evs)
    if (e.on()) v.push_back(e.frame);
  return v;
}

// Every note-on in the stream is ended by a later note-off of that note.
void expect_paired(const std::vector<Ev>& evs) {
  std::map<int, int> open;
  for (const Ev& e : evs) {
    if (e.on()) open[e.d1] = 1;
    if (e.off()) open[e.d1] = 0;
  }
  for (auto [note, sounding] : open) EXPECT_EQ(sounding, 0) << "note " << note << " hangs";
}

TEST(LindellProc, ChordKeysPlayVoicedSlotsAndEndOnRelease) {
  Rig rig;
  const auto press = rig.run({on(10, 48, 90)}, 256);
  const auto notes = ons(press);
  ASSERT_GE(notes.size(), 3u);
  for (const Ev& e : press) {
    EXPECT_EQ(e.frame, 10u);
    EXPECT_EQ(e.status, 0x90);
    EXPECT_EQ(e.d2, 90);
  }
  EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
  // Pressing again replays; releasing ends each note once.
  const auto again = rig.run({on(44, 48, 90)}, 256);
  EXPECT_EQ(ons(again), notes);
  rig.run({off(88, 48)}, 256);
  expect_paired(rig.sent);
  EXPECT_TRUE(rig.silent());
  EXPECT_EQ(rig.p.tap()->meter(10), 1.0f);  // last slot played + 1
}

TEST(LindellProc, EdgeCasesThroughProcessMidi) {
  // Channel 16 goes out on channel 1 unchanged, no chord.
  {
    Rig rig;
    const auto evs = rig.run({on(5, 60, 77, 15), off(100, 60, 15)}, 256);
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[0].status, 0x90);
    EXPECT_EQ(evs[0].d1, 60);
    EXPECT_EQ(evs[0].d2, 77);
    EXPECT_EQ(evs[1].status, 0x80);
  }
  // Outside keys: ignored (mode 0), passed through (1), snapped into the key (2).
  for (int mode : {0, 1, 2}) {
    Rig rig({{"outside", mode}});
    const auto evs = rig.run({on(0, 80)}, 64);  // G#5: not in A dorian
    if (mode == 0) {
      EXPECT_TRUE(evs.empty());
    }
    if (mode == 1) {
      EXPECT_EQ(ons(evs), std::vector<int>{80});
    }
    if (mode == 2) {
      EXPECT_EQ(ons(evs), std::vector<int>{79});
    }
  }
  // CC 123 silences every sounding note and is passed on.
  {
    Rig rig;
    rig.run({on(0, 48), on(0, 52)}, 64);
    const auto evs = rig.run({{6, {0, {0xB0, 123, 0}, 3}}}, 64);
    ASSERT_FALSE(evs.empty());
    EXPECT_EQ(evs.back().status, 0xB0);
    expect_paired(rig.sent);
    EXPECT_TRUE(rig.silent());
    EXPECT_TRUE(rig.run({off(10, 48), off(10, 52)}, 64).empty());
  }
  // An event beyond the block is handled at its last frame.
  {
    Rig rig;
    std::vector<MidiEvent> storage(64), in = {{500, {0x90, 48, 100}, 3}};
    dsp::MidiOut out(storage);
    rig.p.process_midi(100, dsp::ProcessCtx{}, in, 0, out);
    ASSERT_GT(out.size(), 0u);
    EXPECT_EQ(out.events()[0].frame, 99u);
  }
}

TEST(LindellProc, SharedNotesEndWithTheirLastOwner) {
  // Find two keys whose chords share a note.
  for (int second = 49; second <= 71; ++second) {
    Rig rig;
    const auto a = ons(rig.run({on(0, 48)}, 64));
    const auto b_events = rig.run({on(36, uint8_t(second))}, 64);
    std::vector<int> shared;
    for (int n : a)
      if (rig.p.note_count(uint8_t(n)) == 2) shared.push_back(n);
    if (shared.empty()) continue;
    const int n = shared[0];
    // The shared note sounds on: the second chord neither ends nor restarts it.
    for (const Ev& e : b_events) EXPECT_NE(e.d1, n) << "key " << second;
    const auto first_up = rig.run({off(10, 48)}, 64);
    for (const Ev& e : first_up) EXPECT_FALSE(e.off() && e.d1 == n);
    const auto second_up = rig.run({off(10, uint8_t(second))}, 64);
    EXPECT_TRUE(std::any_of(second_up.begin(), second_up.end(), [&](const Ev& e) { return e.off() && e.d1 == n; }));
    EXPECT_TRUE(rig.silent());
    expect_paired(rig.sent);
    return;
  }
  FAIL() << "no two trigger keys share a note";
}

// Chords pressed together in every set and voicing: a note they share sounds once, from the first
// press to the last release. No note starts while it sounds, none ends and starts again at one
// frame (a note of no length, which a host ordering note-ons first leaves hanging), none is left
// sounding.
TEST(LindellProc, ChordsPressedTogetherShareTheirNotesInEverySetAndVoicing) {
  // Three neighbouring white keys, as a hand presses them, and every trigger key at once.
  std::vector<std::vector<uint8_t>> hands;
  for (uint8_t k : {48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67}) hands.push_back({k, uint8_t(k + 4), uint8_t(k + 7)});
  hands.emplace_back();
  for (uint8_t k = 48; k < 72; ++k) hands.back().push_back(k);
  ASSERT_EQ(library::sets().size(), 31u);
  size_t shared = 0;
  for (const library::SetDef& set : library::sets())
    for (int voicing = 0; voicing <= 7; ++voicing) {
      Rig rig;
      rig.p.set_state(std::string("{\"set\":\"") + set.id() + "\"}");
      rig.p.set_params({{"voicing", voicing}});
      for (const auto& hand : hands) {
        std::vector<In> press, release;
        for (uint8_t k : hand) {
          press.push_back(on(7, k));
          release.push_back(off(300, k));
        }
        rig.sent.clear();
        rig.run(press, 256);
        for (uint8_t k = 0; k < 128; ++k) shared += rig.p.note_count(k) > 1;
        rig.run(release, 512);
        const std::string where = set.id() + ", voicing " + std::to_string(voicing) + ", keys from " +
                                  std::to_string(hand.front());
        std::map<int, uint64_t> sounding, ended_at;
        for (const Ev& e : rig.sent) {
          if (e.on()) {
            EXPECT_FALSE(sounding.count(e.d1)) << where << ": note " << int(e.d1) << " started while sounding";
            EXPECT_FALSE(ended_at.count(e.d1) && ended_at[e.d1] == e.frame)
                << where << ": note " << int(e.d1) << " restarted at the frame it ended";
            sounding[e.d1] = e.frame;
          } else if (e.off()) {
            EXPECT_TRUE(sounding.erase(e.d1)) << where << ": note " << int(e.d1) << " ended without sounding";
            ended_at[e.d1] = e.frame;
          }
        }
        EXPECT_TRUE(sounding.empty()) << where << ": " << sounding.size() << " notes hang";
        EXPECT_TRUE(rig.silent()) << where;
      }
    }
  EXPECT_GT(shared, 0u) << "no chords pressed together shared a note: the test shows nothing";
}

TEST(LindellProc, Latch) {
  Rig rig({{"latch", 1}});
  const auto first = ons(rig.run({on(0, 48)}, 64));
  EXPECT_TRUE(rig.run({off(0, 48)}, 64).empty());  // held by the latch
  const auto next = rig.run({on(10, 50)}, 64);
  for (int n : first)  // the next chord releases it
    EXPECT_TRUE(std::any_of(next.begin(), next.end(), [&](const Ev& e) { return e.off() && e.d1 == n; })) << n;
  // A passed-through single note still ends on key-up.
  rig.run({on(10, 90)}, 64);
  const auto up = rig.run({off(10, 90)}, 64);
  EXPECT_TRUE(std::any_of(up.begin(), up.end(), [](const Ev& e) { return e.off() && e.d1 == 90; }));
  // Latch off releases the latched chord at the next block.
  rig.run({off(10, 50)}, 64);
  rig.set({{"latch", 0}});
  rig.run({}, 64);
  expect_paired(rig.sent);
  EXPECT_TRUE(rig.silent());
}

TEST(LindellProc, CuesReachTheProcessorThroughItsLink) {
  Rig rig({{"bass", 0}});
  auto link = proc::link_for(rig.p.tap());
  ASSERT_TRUE(link);
  proc::Cue slot;
  slot.tag = proc::Cue::SLOT;
  slot.slot = 40;
  slot.velocity = 0;
  slot.on = true;
  ASSERT_TRUE(link->send(slot));
  const auto evs = rig.run({}, 64);
  ASSERT_FALSE(evs.empty());
  for (const Ev& e : evs) EXPECT_EQ(e.d2, 1);         // velocity 0 plays 1
  EXPECT_EQ(rig.p.tap()->meter(10), 24.0f);           // slot 23
  proc::Cue stop;
  stop.tag = 9;  // unknown tags stop
  link->send(stop);
  rig.run({}, 64);
  EXPECT_TRUE(rig.silent());
  // A queued progression plays its steps on the beat grid (120 BPM: 24000 frames a beat).
  for (int i = 0; i < 2; ++i) {
    proc::Cue step;
    step.tag = proc::Cue::STEP;
    step.velocity = 80;
    step.start = float(i);
    step.length = 0.5f;
    step.chord = theory::ChordSym::parse(i ? "G" : "C")->rt();
    link->send(step);
  }
  proc::Cue start;
  start.tag = proc::Cue::START;
  link->send(start);
  const uint64_t t0 = rig.now;
  const auto seq = rig.run({}, 60000, 1000);
  std::set<uint64_t> starts;
  for (uint64_t f : on_frames(seq)) starts.insert(f - t0);
  EXPECT_EQ(starts, (std::set<uint64_t>{0, 24000}));
  expect_paired(seq);
  // A full ring refuses the 257th cue.
  size_t accepted = 0;
  for (int i = 0; i < 300; ++i) accepted += link->send(slot);
  EXPECT_EQ(accepted, 256u);
}

// Runs `editor` on one thread while another plays blocks. After it the editor thread sends a stop
// (retried until the ring takes it) and the audio thread plays on until every note has ended and
// every note-off held back by a full block has gone out, at most a thousand blocks.
template <class Editor>
void with_audio_running(Rig& rig, proc::Link& link, Editor editor) {
  std::atomic<bool> done{false};
  std::thread editing([&] {
    editor();
    proc::Cue stop;
    stop.tag = proc::Cue::STOP;
    while (!link.send(stop)) std::this_thread::yield();
    done = true;
  });
  std::thread audio([&] {
    while (!done) rig.run({}, 64, 64);
    rig.run({}, 64, 64);
    for (int i = 0; i < 1000 && (!rig.silent() || rig.p.held_offs() > 0); ++i) rig.run({}, 64, 64);
  });
  editing.join();
  audio.join();
}

TEST(LindellProc, CuesFromAnotherThreadWhileAudioRuns) {
  // The editor's thread sends slot presses and releases through the link while another thread
  // plays blocks: every cue sent arrives, in order, and nothing is left sounding.
  Rig rig;
  auto link = proc::link_for(rig.p.tap());
  ASSERT_TRUE(link);
  int sent = 0;
  with_audio_running(rig, *link, [&] {
    for (int i = 0; i < 2000; ++i) {
      proc::Cue c;
      c.tag = proc::Cue::SLOT;
      c.slot = uint8_t(i % 24);
      c.velocity = 90;
      c.on = i % 2 == 0;
      while (!link->send(c)) std::this_thread::yield();
      ++sent;
    }
  });
  EXPECT_EQ(sent, 2000);
  EXPECT_GT(rig.p.tap()->meter(11), 0.0f);  // chords played
  expect_paired(rig.sent);
  EXPECT_TRUE(rig.silent());
}

TEST(LindellProc, AuditionsFromAnotherThreadWhileAudioRuns) {
  // The editor's audition command (slots, chords, chord lists and progressions) on one thread,
  // blocks on another: the auditions play, and after the last stop nothing is left sounding. A
  // cue that finds the ring full is dropped, as the command allows.
  Rig rig;
  auto link = proc::link_for(rig.p.tap());
  ASSERT_TRUE(link);
  model::Plugin snapshot;
  snapshot.kind = "lindell";
  snapshot.state = default_state();
  int messages = 0;
  with_audio_running(rig, *link, [&] {
    const json::Value requests[] = {
        {{"slot", 3}},           {{"chord", "Am9"}, {"velocity", 70}}, {{"slot", 3}, {"on", false}},
        {{"chord", "Am9"}, {"on", false}}, {{"chords", {"i9", "iv9", "bVII"}}}, {{"stop", true}},
        {{"progression", "Deep Stab Loop"}},
    };
    for (int i = 0; i < 700; ++i)
      messages += std::holds_alternative<std::string>(
          commands::lindell::audition(*link, snapshot, requests[size_t(i) % std::size(requests)]));
  });
  EXPECT_EQ(messages, 0);
  EXPECT_FALSE(ons(rig.sent).empty());
  expect_paired(rig.sent);
  EXPECT_TRUE(rig.silent());
}

TEST(LindellProc, StrumOrderAndSpacing) {
  // 10 ms at 48 kHz: 480 frames between voices.
  for (int dir : {0, 1}) {
    Rig rig({{"strum_ms", 10}, {"strum_dir", dir}, {"bass", 0}, {"voices", 3}, {"voicing", 1}});
    const auto evs = rig.run({on(0, 48)}, 2048);
    std::vector<std::pair<uint64_t, int>> got;
    for (const Ev& e : evs)
      if (e.on()) got.push_back({e.frame, e.d1});
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(got[i].first, 480 * i) << dir;
    // Up plays low to high, down the top first.
    EXPECT_EQ(got[0].second < got[2].second, dir == 0) << dir;
  }
  // With a separate bass, the bass sounds at once and the voices above strum.
  Rig bass({{"strum_ms", 10}, {"strum_dir", 0}, {"bass", 1}, {"voices", 3}, {"voicing", 1}});
  const auto f = on_frames(bass.run({on(0, 48)}, 2048));
  EXPECT_EQ(f, (std::vector<uint64_t>{0, 0, 480, 960}));
}

// Arpeggio settings over the chord C E G (voices 60 64 67).
ParamMap arp(int mode, int octaves = 1) {
  return {{"arp", mode}, {"arp_octaves", octaves}, {"bass", 0}, {"voices", 3}, {"voicing", 1},
          {"register", 64}, {"range_lo", 52}, {"range_hi", 84}, {"outside", 0}};
}
void press_c(Rig& rig, uint64_t at) {
  proc::Cue c;
  c.tag = proc::Cue::CHORD;
  c.velocity = 50;
  c.on = true;
  c.chord = theory::ChordSym::parse("C")->rt();
  if (at > rig.now) rig.run({}, at - rig.now, 1000);
  proc::link_for(rig.p.tap())->send(c);
}

TEST(LindellArp, TicksOnTheSongGridAtEveryBlockSize) {
  for (uint32_t block : {64u, 256u, 1000u}) {
    Rig rig(arp(1));
    rig.playing = true;
    // The cue lands at the start of the block holding frame 10000.
    press_c(rig, 10000 - 10000 % block);
    const auto evs = rig.run({}, 48000, block);
    const auto frames = on_frames(evs);
    ASSERT_GE(frames.size(), 5u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], 12000 + 6000 * i) << "block " << block;
    const auto notes = ons(evs);
    EXPECT_EQ(std::vector<int>(notes.begin(), notes.begin() + 4), (std::vector<int>{67, 60, 64, 67}));
    for (const Ev& e : evs) {
      if (e.on()) {
        EXPECT_EQ(e.d2, 100);  // the arpeggiator ignores the played velocity
      }
    }
  }
  // Stopped: the first tick plays at the press.
  Rig stopped(arp(1));
  press_c(stopped, 10000);
  const auto frames = on_frames(stopped.run({}, 13000, 256));
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], 10000 - 10000 % 1000);
  EXPECT_EQ(frames[1] - frames[0], 6000u);
}

TEST(LindellArp, OrdersAgainstClosedForms) {
  struct Case {
    int mode, octaves;
    std::vector<int> notes;
  };
  const Case cases[] = {
      {1, 2, {60, 64, 67, 72, 76, 79, 60, 64}},
      {2, 1, {67, 64, 60, 67, 64, 60, 67, 64}},
      {3, 1, {60, 64, 67, 64, 60, 64, 67, 64}},
      {3, 2, {60, 64, 67, 72, 76, 79, 76, 72}},
  };
  for (const Case& c : cases) {
    Rig rig(arp(c.mode, c.octaves));
    press_c(rig, 0);
    const auto evs = rig.run({}, 6000 * 8, 256);
    const auto notes = ons(evs);
    ASSERT_GE(notes.size(), 8u);
    EXPECT_EQ(std::vector<int>(notes.begin(), notes.begin() + 8), c.notes) << c.mode << "/" << c.octaves;
    // Gate 0.6 of a 6000-frame step.
    for (size_t i = 0; i + 1 < evs.size(); ++i)
      if (evs[i].on()) {
        auto end = std::find_if(evs.begin() + long(i) + 1, evs.end(),
                                [&](const Ev& e) { return e.off() && e.d1 == evs[i].d1; });
        ASSERT_NE(end, evs.end());
        EXPECT_EQ(end->frame - evs[i].frame, 3600u);
      }
  }
  // Random stays within the chord; repeat plays every note each tick; one note up-down repeats it.
  Rig random(arp(4, 2));
  press_c(random, 0);
  for (int n : ons(random.run({}, 60000, 256))) EXPECT_TRUE(std::set<int>({60, 64, 67, 72, 76, 79}).count(n)) << n;
  Rig repeat(arp(5));
  press_c(repeat, 0);
  const auto rf = on_frames(repeat.run({}, 6000 * 3, 256));
  EXPECT_EQ(rf, (std::vector<uint64_t>{0, 0, 0, 6000, 6000, 6000, 12000, 12000, 12000}));
  Rig single({{"arp", 3}, {"bass", 0}, {"voices", 2}, {"voicing", 1}});
  proc::Cue lone;
  lone.tag = proc::Cue::CHORD;
  lone.on = true;  // no tones: the root alone
  proc::link_for(single.p.tap())->send(lone);
  const auto sn = ons(single.run({}, 6000 * 4, 256));
  ASSERT_EQ(sn.size(), 4u);
  EXPECT_TRUE(std::all_of(sn.begin(), sn.end(), [&](int n) { return n == sn[0]; }));
}

TEST(LindellArp, RhythmPatterns) {
  // Pattern 0: one hit a bar (96000 frames at 120 BPM), held 4 beats.
  ParamMap held = arp(6);
  held["arp_pattern"] = 0;
  Rig rig(held);
  press_c(rig, 0);
  const auto evs = rig.run({}, 96000 * 2 + 10, 1000);
  std::set<uint64_t> starts;
  for (uint64_t f : on_frames(evs)) starts.insert(f);
  EXPECT_EQ(starts, (std::set<uint64_t>{0, 96000, 192000}));
  for (const Ev& e : evs) {
    if (e.off() && e.frame < 96000) {
      EXPECT_EQ(e.frame, 96000u);
    }
  }
  // Quarters (pattern 2): a hit on every beat, velocity from the hit's factor.
  ParamMap quarters = arp(6);
  quarters["arp_pattern"] = 2;
  Rig q(quarters);
  press_c(q, 0);
  std::set<uint64_t> beats;
  std::map<uint64_t, int> vel;
  for (const Ev& e : q.run({}, 96000, 1000))
    if (e.on()) {
      beats.insert(e.frame);
      vel[e.frame] = e.d2;
    }
  EXPECT_EQ(beats, (std::set<uint64_t>{0, 24000, 48000, 72000}));
  EXPECT_EQ(vel[0], 100);
  EXPECT_EQ(vel[24000], 80);
}

TEST(LindellProc, HostileInputLeavesNothingHanging) {
  Rig rig({}, 256);
  std::vector<In> flood;
  // Data bytes above 127, an odd status, short messages.
  flood.push_back({0, {0, {0x90, 200, 100}, 3}});
  flood.push_back({0, {0, {0x90, 60, 200}, 3}});
  flood.push_back({0, {0, {0x90, 128, 1}, 3}});
  flood.push_back({0, {0, {0x90, 60}, 2}});
  flood.push_back({0, {0, {0x05, 60, 60}, 3}});
  for (int i = 0; i < 10000; ++i) flood.push_back(i % 2 ? off(1, uint8_t(40 + i % 40)) : on(1, uint8_t(40 + i % 40)));
  rig.run(flood, 256);
  EXPECT_GT(rig.p.dropped(), 0u);
  // A parameter sweep while keys are held.
  for (int k = 0; k < 12; ++k) {
    rig.set({{"key", k}, {"arp", k % 7}, {"strum_ms", 5 * k}, {"latch", k % 2}, {"voicing", k % 8}});
    rig.run({on(3, uint8_t(48 + k)), off(100, uint8_t(48 + k))}, 256);
  }
  rig.set({});
  for (int n = 0; n < 128; ++n) rig.run({off(0, uint8_t(n))}, 1);
  rig.run({}, 48000, 256);
  expect_paired(rig.sent);
  EXPECT_TRUE(rig.silent());
}

TEST(LindellProc, NoteOffsThatFindTheListFullGoOutNextBlock) {
  // Room for 2 events a block: a chord of more notes drops note-ons but never its note-offs.
  Rig rig({{"voices", 6}}, 2);
  rig.run({on(0, 48)}, 64);
  rig.run({off(0, 48)}, 64);
  rig.run({}, 64 * 8);
  expect_paired(rig.sent);
  EXPECT_TRUE(rig.silent());
  EXPECT_GT(rig.p.dropped(), 0u);
}

TEST(LindellProc, InstallsOnlyItsOwnTable) {
  proc::Lindell p;
  dsp::PrebuiltOf<int> other(3);
  EXPECT_FALSE(p.install_prebuilt(other));
  auto built = proc::prebuild({{"base_note", 60}}, std::nullopt);
  {
    test::NoAllocScope guard;
    EXPECT_TRUE(p.install_prebuilt(*built));
    EXPECT_EQ(guard.counts(), test::AllocCounts{});
  }
  std::vector<MidiEvent> storage(64), in = {{0, {0x90, 48, 100}, 3}};
  dsp::MidiOut out(storage);
  p.process_midi(64, dsp::ProcessCtx{}, in, 0, out);
  EXPECT_EQ(out.size(), 1u);  // 48 is now below the map: passed through as one note
}

}  // namespace
