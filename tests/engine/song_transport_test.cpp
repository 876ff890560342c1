// The tempo-synced parts against a host's transport that does what a DAW's does: its beat position
// and tempo from a tempo map with a ramp, a loop that takes the song back, a seek forward, and a
// rate change while the transport stands. The chord instrument's arpeggiator and the analog
// synthesizer's sequencer keep to the host's beat grid through all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "dsp/beat_grid.h"
#include "dsp/handover.h"
#include "dsp/kavra/synth.h"
#include "dsp/kavra/vocabulary.h"
#include "dsp/lindell/proc.h"
#include "lindell/theory.h"
#include "support/alloc_guard.h"
#include "tempo/tempo_map.h"

namespace {

using namespace plenvor;
using dsp::MidiEvent;
using dsp::ProcessCtx;

constexpr double SR = 48000.0;

// A host's transport: the song from beat 0 at the tempo map's pace, an optional loop of song
// frames, and a song frame the test may move (a seek).
struct Host {
  tempo::TempoMap map;
  bool playing = true;
  uint64_t song = 0;
  std::optional<std::pair<uint64_t, uint64_t>> loop;

  explicit Host(std::vector<tempo::TempoPoint> points = {{0, 120, false}}) : map({4, 4}, points, {}, 120) {}
  uint64_t frame_of(double beat) const { return uint64_t(std::llround(map.beat_to_sec(beat) * SR)); }
  // The block that starts here: at most n frames, cut at the loop's end.
  uint32_t fit(uint32_t n) const {
    if (!loop || song >= loop->second) return n;
    return uint32_t(std::min<uint64_t>(n, loop->second - song));
  }
  ProcessCtx ctx() const {
    ProcessCtx c;
    const double sec = double(song) / SR;
    c.playing = playing;
    c.position = song;
    c.beat = map.sec_to_beat(sec);
    c.bpm = map.bpm_at_sec(sec);
    c.sample_rate = float(SR);
    return c;
  }
  void advance(uint32_t n) {
    if (!playing) return;
    song += n;
    if (loop && song == loop->second) song = loop->first;
  }
};

// The chord instrument, its rendered frames and the frames of its note-ons.
struct Chords {
  lindell::proc::Lindell p;
  std::vector<MidiEvent> storage = std::vector<MidiEvent>(4096);
  uint64_t now = 0;
  std::vector<uint64_t> ons;
  size_t most_in_a_call = 0;

  explicit Chords(double rate) {
    p.prepare(float(SR), 1024);
    p.set_params(params(rate));
  }
  static dsp::ParamMap params(double rate) {
    return {{"arp", 1}, {"arp_rate", rate}, {"bass", 0}, {"voices", 3}, {"voicing", 1}, {"outside", 0}};
  }
  void set_rate(double rate) {
    auto box = dsp::hand_over(std::make_unique<lindell::Built>(lindell::build(params(rate), lindell::state_of(std::nullopt))));
    p.install_prebuilt(*box);
  }
  void hold_c() {
    lindell::proc::Cue c;
    c.tag = lindell::proc::Cue::CHORD;
    c.velocity = 100;
    c.on = true;
    c.chord = lindell::theory::ChordSym::parse("C")->rt();
    lindell::proc::link_for(p.tap())->send(c);
  }
  // Renders `frames` in blocks of at most `block`, moving the host along.
  void run(Host& host, uint64_t frames, uint32_t block) {
    for (const uint64_t end = now + frames; now < end;) {
      const uint32_t n = host.fit(uint32_t(std::min<uint64_t>(block, end - now)));
      dsp::MidiOut out(storage);
      const ProcessCtx ctx = host.ctx();
      {
        test::NoAllocScope guard;
        p.process_midi(n, ctx, {}, 0, out);
        EXPECT_EQ(guard.counts(), test::AllocCounts{});
      }
      size_t here = 0;
      for (const MidiEvent& e : out.events())
        if ((e.data[0] & 0xF0) == 0x90 && e.data[2] > 0) ons.push_back(now + e.frame), ++here;
      most_in_a_call = std::max(most_in_a_call, here);
      host.advance(n);
      now += n;
    }
  }
};

TEST(SongTransport, ChordArpPlaysEveryPassOfAHostLoopOnTheGrid) {
  // A one-bar loop at 120 BPM (96000 frames) with a 1/16 arpeggio: 16 ticks a pass, each on its
  // grid line, pass after pass, whatever the block size.
  for (uint32_t block : {64u, 256u, 1000u}) {
    Host host;
    host.loop = {{0, host.frame_of(4.0)}};
    Chords chords(0.25);
    chords.hold_c();
    chords.run(host, 3 * 96000, block);
    std::vector<uint64_t> expected;
    for (uint64_t pass = 0; pass < 3; ++pass)
      for (uint64_t k = 0; k < 16; ++k) expected.push_back(pass * 96000 + k * 6000);
    EXPECT_EQ(chords.ons, expected) << "block " << block;
  }
}

TEST(SongTransport, ASeekForwardPlaysNoBurst) {
  // Beat 2 jumps to beat 40.1: the next tick is the new position's next grid line (beat 40.25),
  // one note, and the grid goes on from there.
  Host host;
  Chords chords(0.25);
  chords.hold_c();
  chords.run(host, 24000, 256);
  host.song = host.frame_of(40.1);
  chords.run(host, 24000, 256);
  const uint64_t to_line = host.frame_of(40.25) - host.frame_of(40.1);
  const std::vector<uint64_t> expected = {0, 6000, 12000, 18000, 24000 + to_line, 30000 + to_line, 36000 + to_line,
                                          42000 + to_line};
  EXPECT_EQ(chords.ons, expected);
  EXPECT_EQ(chords.most_in_a_call, 1u);
}

TEST(SongTransport, ARateChangeWhileStoppedTakesTheGridFromTheNextCall) {
  Host host;
  host.playing = false;
  Chords chords(0.25);
  chords.hold_c();
  chords.run(host, 48000 + 100, 256);  // ticks at 0, 6000, ... 42000, 48000
  const uint64_t change = chords.now;
  chords.set_rate(0.125);
  chords.run(host, 12000, 256);
  std::vector<uint64_t> expected;
  for (uint64_t t = 0; t <= 48000; t += 6000) expected.push_back(t);
  for (uint64_t t = change; t < change + 12000; t += 3000) expected.push_back(t);
  EXPECT_EQ(chords.ons, expected);
  EXPECT_EQ(chords.most_in_a_call, 1u);
}

TEST(SongTransport, ATempoRampKeepsTheArpOnTheHostsGrid) {
  // 64 bars ramping from 90 to 180 BPM: every 1/16 tick within one frame of where the host's tempo
  // map puts its beat.
  Host host({{0, 90, true}, {256, 180, false}});
  Chords chords(0.25);
  chords.hold_c();
  chords.run(host, host.frame_of(256.0), 256);
  ASSERT_EQ(chords.ons.size(), 1024u);
  for (size_t k = 0; k < chords.ons.size(); ++k) {
    const double exact = host.map.beat_to_sec(0.25 * double(k)) * SR;
    ASSERT_LE(std::fabs(double(chords.ons[k]) - exact), 1.0) << "tick " << k;
  }
}

// The analog synthesizer's sequencer, one frame a call, and the frames at which its steps play.
struct Sequencer {
  std::unique_ptr<dsp::kavra::synth::Kavra> k = std::make_unique<dsp::kavra::synth::Kavra>();
  uint64_t now = 0;
  std::vector<uint64_t> steps;
  std::vector<int32_t> shown;

  Sequencer() {
    k->prepare(float(SR), 1024);
    dsp::ParamMap m = dsp::kavra::defaults();
    m["seq_on"] = 1;
    m["seq_rate"] = 4;  // 1/16
    k->set_params(m);
  }
  void run(Host& host, uint64_t frames, bool key = false) {
    float l = 0, r = 0;
    const MidiEvent on{0, {0x90, 48, 100}, 3};
    for (const uint64_t end = now + frames; now < end; ++now) {
      ProcessCtx ctx = host.ctx();
      if (key && now == 0) ctx.midi = {&on, 1};
      const int64_t before = k->generator().next_step;
      k->process({&l, 1}, {&r, 1}, ctx);
      // A step played in this call (the clock counts one frame a call from 0), not a grid taken
      // anew at a jump.
      const auto& gen = k->generator();
      if (gen.next_step != before && gen.step_time(gen.next_step - 1) == now) {
        steps.push_back(now);
        shown.push_back(k->generator().shown_step);
      }
      host.advance(1);
    }
  }
};

TEST(SongTransport, SequencerPlaysEveryPassOfAHostLoopFromItsFirstStep) {
  // A one-beat loop: four 1/16 steps a pass, the pattern from its first step on each pass.
  Host host;
  host.loop = {{0, host.frame_of(1.0)}};
  Sequencer seq;
  seq.run(host, 3 * 24000, true);
  std::vector<uint64_t> expected;
  std::vector<int32_t> positions;
  for (uint64_t pass = 0; pass < 3; ++pass)
    for (uint64_t j = 0; j < 4; ++j) expected.push_back(pass * 24000 + j * 6000), positions.push_back(int32_t(j));
  EXPECT_EQ(seq.steps, expected);
  EXPECT_EQ(seq.shown, positions);
}

TEST(SongTransport, SequencerTakesTheNextGridStepAfterASeek) {
  Host host;
  Sequencer seq;
  seq.run(host, 9000, true);  // steps at 0 and 6000
  host.song = host.frame_of(10.1);
  seq.run(host, 12000);
  const uint64_t to_line = host.frame_of(10.25) - host.frame_of(10.1);
  EXPECT_EQ(seq.steps, (std::vector<uint64_t>{0, 6000, 9000 + to_line, 15000 + to_line}));
}

TEST(SongTransport, WatchTellsStartsStopsAndJumps) {
  dsp::TransportWatch watch;
  ProcessCtx ctx;
  ctx.playing = true;
  const dsp::BeatSpan at0{0.0, 1.0 / 24000}, on{256.0 / 24000, 1.0 / 24000}, near{(512.0 + 40) / 24000, 1.0 / 24000},
      back{0.0, 1.0 / 24000};
  EXPECT_EQ(watch.next(ctx, at0, 256), dsp::TransportEdge::STARTED);
  EXPECT_EQ(watch.next(ctx, on, 256), dsp::TransportEdge::STEADY);
  EXPECT_EQ(watch.next(ctx, near, 256), dsp::TransportEdge::STEADY);  // a host's rounding is no jump
  EXPECT_EQ(watch.next(ctx, back, 256), dsp::TransportEdge::JUMPED);
  ctx.playing = false;
  EXPECT_EQ(watch.next(ctx, back, 256), dsp::TransportEdge::STOPPED);
  EXPECT_EQ(watch.next(ctx, back, 256), dsp::TransportEdge::STEADY);
}

}  // namespace
