// The wavetable synthesizer's processor: voice allocation and stealing, the pedal, mono and
// legato stacks, channel controllers, hostile events, voices ending by their amp envelope, the
// single-value parameter path and the tables it may play, all without allocating in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/factory.h"
#include "dsp/handover.h"
#include "dsp/ulvo/kept.h"
#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/vocabulary.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using synth::Ulvo;

MidiEvent ev(uint32_t frame, uint8_t status, uint8_t a, uint8_t b, uint8_t len = 3) { return {frame, {status, a, b}, len}; }
MidiEvent on(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0, uint32_t frame = 0) {
  return ev(frame, static_cast<uint8_t>(0x90 | channel), note, velocity);
}
MidiEvent off(uint8_t note, uint32_t frame = 0) { return ev(frame, 0x80, note, 0); }
MidiEvent cc(uint8_t number, uint8_t value, uint8_t channel = 0) {
  return ev(0, static_cast<uint8_t>(0xB0 | channel), number, value);
}

// One block of `frames` with these events.
void block(Ulvo& u, std::vector<MidiEvent> events, size_t frames = 64) {
  std::vector<float> l(frames), r(frames);
  ProcessCtx ctx;
  ctx.midi = events;
  u.process(l, r, ctx);
}

std::vector<uint8_t> notes_in(const Ulvo& u, uint8_t state) {
  std::vector<uint8_t> notes;
  for (size_t i = 0; i < synth::VOICE_COUNT; ++i)
    if (u.voice(i).state() == state) notes.push_back(u.voice(i).note());
  std::sort(notes.begin(), notes.end());
  return notes;
}

std::unique_ptr<Ulvo> ready(const ParamMap& params = {}) {
  auto u = std::make_unique<Ulvo>();
  u->prepare(48000.0f, 1024);
  u->set_params(params);
  return u;
}

TEST(UlvoProcessor, VoiceLimit) {
  struct Case {
    double voices;
    size_t sounding;
  };
  for (Case c : {Case{0, 1}, Case{3, 3}, Case{40, 32}}) {
    auto u = ready({{"voices", c.voices}});
    std::vector<MidiEvent> notes;
    for (uint8_t n = 30; n < 70; ++n) notes.push_back(on(n));
    block(*u, notes);
    EXPECT_EQ(u->sounding(), c.sounding) << c.voices;
  }
}

TEST(UlvoProcessor, StealsTheOldestReleasedVoiceThenTheOldestHeld) {
  auto u = ready({{"voices", 3}});
  block(*u, {on(60), on(62), on(64)});
  block(*u, {on(65)});
  EXPECT_EQ(notes_in(*u, voice::FADING), std::vector<uint8_t>{60});
  EXPECT_EQ(notes_in(*u, voice::HELD), (std::vector<uint8_t>{62, 64, 65}));

  u = ready({{"voices", 3}, {"env1_release_ms", 5000}});
  block(*u, {on(60), on(62), on(64)});
  block(*u, {off(64), off(62)});
  block(*u, {on(65)});
  EXPECT_EQ(notes_in(*u, voice::FADING), std::vector<uint8_t>{62});  // the released voice started first
  EXPECT_EQ(notes_in(*u, voice::RELEASED), std::vector<uint8_t>{64});

  // A stolen voice fades out within 4 ms and is then free.
  for (int i = 0; i < 4; ++i) block(*u, {});
  EXPECT_TRUE(notes_in(*u, voice::FADING).empty());
}

TEST(UlvoProcessor, PedalHoldsReleasedNotes) {
  auto u = ready();
  block(*u, {on(60), cc(64, 127), off(60)});
  EXPECT_EQ(notes_in(*u, voice::HELD), std::vector<uint8_t>{60});
  block(*u, {cc(64, 0)});
  EXPECT_EQ(notes_in(*u, voice::RELEASED), std::vector<uint8_t>{60});
}

TEST(UlvoProcessor, MonoAndLegatoStacks) {
  auto u = ready({{"mode", 1}, {"env1_attack_ms", 0}, {"env1_decay_ms", 1}});
  block(*u, {on(57, 40)});
  block(*u, {}, 512);
  block(*u, {on(59, 120, 0, 64)});  // applied after the block's last control block
  EXPECT_EQ(u->voice(0).note(), 59);
  EXPECT_EQ(u->voice(0).env(0).stage, voice::ATTACK);  // mono retriggers
  block(*u, {off(59)});
  EXPECT_EQ(u->voice(0).note(), 57);
  EXPECT_FLOAT_EQ(u->voice(0).velocity(), 40.0f / 127.0f);
  block(*u, {off(57)});
  EXPECT_EQ(u->voice(0).state(), voice::RELEASED);
  EXPECT_EQ(u->stack_size(), 0u);

  u = ready({{"mode", 2}, {"env1_attack_ms", 0}, {"env1_decay_ms", 1}});
  block(*u, {on(57, 40)}, 512);
  block(*u, {on(59, 120, 0, 64)});
  EXPECT_EQ(u->voice(0).note(), 59);
  EXPECT_EQ(u->voice(0).env(0).stage, voice::SUSTAIN);  // legato slides on
  EXPECT_FLOAT_EQ(u->voice(0).velocity(), 40.0f / 127.0f);
  for (size_t i = 1; i < synth::VOICE_COUNT; ++i) EXPECT_EQ(u->voice(i).state(), voice::FREE);
}

TEST(UlvoProcessor, PolyGlideLegatoGlidesOnlyWhileAKeyIsHeld) {
  auto u = ready({{"glide_ms", 100}, {"glide_legato", 1}});
  block(*u, {on(48)});
  block(*u, {off(48)});
  block(*u, {on(60)});  // nothing held: no glide
  ASSERT_EQ(notes_in(*u, voice::HELD), std::vector<uint8_t>{60});
  for (size_t i = 0; i < synth::VOICE_COUNT; ++i)
    if (u->voice(i).note() == 60) {
      EXPECT_FLOAT_EQ(u->voice(i).pitch(), 60.0f);
    }
  block(*u, {on(72)});  // 60 is held: 72 glides from 60
  for (size_t i = 0; i < synth::VOICE_COUNT; ++i)
    if (u->voice(i).note() == 72) {
      EXPECT_GT(u->voice(i).pitch(), 60.0f);
      EXPECT_LT(u->voice(i).pitch(), 72.0f);
    }
}

TEST(UlvoProcessor, BendOnANoteChannelMovesOnlyItsNotes) {
  auto u = ready({{"mpe_bend_range", 48}, {"bend_range", 2}});
  block(*u, {on(60, 100, 3), on(64, 100, 0)});
  block(*u, {ev(0, 0xE3, 0x00, 0x60)});  // channel index 3: +0.5 of 48 semitones
  block(*u, {});
  for (size_t i = 0; i < 2; ++i) {
    const voice::Voice& v = u->voice(i);
    EXPECT_FLOAT_EQ(v.base_pitch(), v.channel() == 3 ? 84.0f : 64.0f) << int(v.note());
  }
  block(*u, {ev(0, 0xE0, 0x00, 0x60)});  // the master channel bends every voice
  for (int k = 0; k < 200; ++k) block(*u, {});
  for (size_t i = 0; i < 2; ++i) {
    const voice::Voice& v = u->voice(i);
    EXPECT_NEAR(v.base_pitch(), v.channel() == 3 ? 85.0f : 65.0f, 1e-3) << int(v.note());
  }
}

TEST(UlvoProcessor, AllNotesOffAndAllSoundOff) {
  for (uint8_t number : {uint8_t{120}, uint8_t{123}}) {
    auto u = ready({{"mode", 1}});
    block(*u, {on(60), on(62), cc(64, 127)});
    block(*u, {cc(number, 0)});
    EXPECT_EQ(u->voice(0).state(), voice::RELEASED) << int(number);
    EXPECT_EQ(u->stack_size(), 0u);
    block(*u, {on(70), off(70)});  // the pedal was lifted too
    EXPECT_EQ(u->voice(0).state(), voice::RELEASED);
  }
}

TEST(UlvoProcessor, EventsPastTheBlockApplyAtItsEnd) {
  auto u = ready();
  block(*u, {on(60, 100, 0, 100000)});
  EXPECT_EQ(notes_in(*u, voice::HELD), std::vector<uint8_t>{60});
  EXPECT_EQ(u->voice(0).env(0).level, 0.0f);  // started after the block's last control block
}

TEST(UlvoProcessor, HostileEventsChangeNothing) {
  auto u = ready();
  block(*u, {ev(0, 0x90, 0xFF, 100), ev(0, 0x90, 60, 0x80), ev(0, 0x90, 60, 100, 2), ev(0, 0x90, 0, 0, 1),
             ev(0, 0xF0, 60, 100), ev(0, 0x60, 60, 100), ev(0, 0xB0, 0xFF, 0x7F), ev(0, 0xE3, 0x80, 0x80)});
  EXPECT_EQ(u->sounding(), 0u);
  EXPECT_TRUE(u->idle());
  block(*u, {on(60, 100, 3)});
  block(*u, {ev(0, 0xE3, 0xFF, 0xFF)});
  block(*u, {});
  EXPECT_FLOAT_EQ(u->voice(0).base_pitch(), 60.0f);
}

TEST(UlvoProcessor, VoicesEndByTheirAmpEnvelope) {
  // Release of 120 ms: free some blocks after it, not before.
  auto u = ready({{"env1_attack_ms", 0}, {"env1_release_ms", 120}, {"env1_release_curve", 0}});
  block(*u, {on(60)});
  block(*u, {off(60)});
  for (int i = 0; i < 85; ++i) block(*u, {});  // 113 ms
  EXPECT_EQ(u->voice(0).state(), voice::RELEASED);
  for (int i = 0; i < 10; ++i) block(*u, {});
  EXPECT_EQ(u->voice(0).state(), voice::FREE);

  // Sustain 0 frees the voice at the end of its decay without a note-off.
  u = ready({{"env1_attack_ms", 0}, {"env1_decay_ms", 10}, {"env1_sustain", 0}});
  block(*u, {on(60)});
  for (int i = 0; i < 10; ++i) block(*u, {});
  EXPECT_EQ(u->voice(0).state(), voice::FREE);

  // Silent for a quarter second after the last voice, the synthesizer goes idle.
  EXPECT_FALSE(u->idle());
  for (int i = 0; i < 200; ++i) block(*u, {});
  EXPECT_TRUE(u->idle());
}

TEST(UlvoProcessor, SingleValuesAndControlRateRows) {
  auto u = ready();
  EXPECT_FALSE(u->set_param_real(*index("osc1_table"), 5));
  EXPECT_FALSE(u->set_param_real(*index("fx_comp_ratio"), 5));
  EXPECT_FALSE(u->set_param_real(495, 1));
  EXPECT_TRUE(u->set_param_real(*index("osc1_octave"), 1.6));
  EXPECT_EQ(u->params().raw[*index("osc1_octave")], 2.0f);
  EXPECT_TRUE(u->set_param_real(*index("filter1_cutoff"), 1e9));
  EXPECT_EQ(u->params().raw[*index("filter1_cutoff")], 20000.0f);

  // One value by itself ends where the whole map puts it.
  auto whole = ready({{"mod1_src", 12}, {"mod1_dst", 33}, {"mod1_amt", 0.5}});
  auto single = ready();
  for (const auto& [name, v] : ParamMap{{"mod1_src", 12}, {"mod1_dst", 33}, {"mod1_amt", 0.5}})
    EXPECT_TRUE(single->set_param_real(static_cast<uint32_t>(*index(name)), v));
  block(*single, {});
  EXPECT_EQ(single->params().raw, whole->params().raw);
  ASSERT_EQ(single->voice_rows().count, 1u);
  EXPECT_EQ(single->voice_rows().rows[0].dest, *index("filter1_cutoff"));
}

TEST(UlvoProcessor, MatrixCompilesRoutesAndAppliesGlobalRows) {
  // Slot 1 to the level from the mod wheel, slot 2 to a rack row from env1, slot 3 incomplete.
  auto u = ready({{"mod1_src", 12}, {"mod1_dst", 46}, {"mod1_amt", -0.5}, {"mod2_src", 1},
                  {"mod2_dst", *dest_id(*index("fx_pump_mix"))}, {"mod2_amt", -1}, {"mod3_src", 5},
                  {"mod3_dst", 1}});
  EXPECT_EQ(u->voice_rows().count, 0u);
  ASSERT_EQ(u->global_rows().count, 2u);
  // No voice: the env1 row adds nothing, the wheel row still acts.
  block(*u, {on(60), cc(1, 127)});
  block(*u, {off(60)});
  for (int i = 0; i < 200; ++i) block(*u, {});
  EXPECT_EQ(u->sounding(), 0u);
  EXPECT_FLOAT_EQ(u->fx_value(*index("fx_pump_mix")), 1.0f);
  EXPECT_NEAR(u->level_offset(), -0.5f, 1e-4);

  // Two slots on one destination add before the curve; an offset past the end gives the maximum.
  auto v = ready({{"mod1_src", 15}, {"mod1_dst", 33}, {"mod1_amt", 0.7}, {"mod2_src", 15}, {"mod2_dst", 33},
                  {"mod2_amt", 0.7}, {"macro1", 1}});
  block(*v, {on(60)});
  for (int i = 0; i < 50; ++i) block(*v, {});
  EXPECT_NEAR(v->voice(0).offset(*index("filter1_cutoff")), 1.4f, 1e-3);
  EXPECT_EQ(v->voice(0).read(voice::Context{&v->params()}, *index("filter1_cutoff")), 20000.0f);

  // A via of the same source squares it: never below 0.
  auto w = ready({{"mod1_src", 5}, {"mod1_via", 5}, {"mod1_dst", 1}, {"mod1_amt", 1}, {"lfo1_rate", 50}});
  block(*w, {on(60)});
  for (int i = 0; i < 100; ++i) {
    block(*w, {});
    ASSERT_GE(w->voice(0).offset(*index("osc1_pos")), 0.0f);
  }
}

TEST(UlvoProcessor, PlaysWithoutAllocating) {
  auto p = create("ulvo");
  ASSERT_NE(p, nullptr);
  p->prepare(48000.0f, 1024);
  const ParamMap params = {{"voices", 4}, {"mod1_src", 5}, {"mod1_dst", 1}, {"mod1_amt", 1}, {"lfo1_poly", 1}};
  std::vector<float> l(1024, 1.0f), r(1024, 1.0f);
  std::vector<MidiEvent> events;
  for (uint8_t n = 40; n < 60; ++n) events.push_back(on(n, 100, n % 16, n * 10u));
  events.push_back(cc(64, 127));
  events.push_back(off(45, 900));
  ProcessCtx ctx;
  ctx.midi = events;
  plenvor::test::NoAllocScope guard;
  p->set_params(params);
  p->process(l, r, ctx);
  p->set_param_real(*index("lfo1_rate"), 7.0);
  p->process(l, r, ctx);
  p->reset();
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
}

TEST(UlvoProcessor, PlaysOnlyTablesHandedOver) {
  Ulvo u;
  u.prepare(48000.0f, 256);
  const tables::Table* first = u.osc_table(0);
  u.set_params({{"osc1_table", 3}});
  EXPECT_EQ(u.osc_table(0), first);  // not handed over: the old table stays
  EXPECT_TRUE(u.wants_tables());

  TableKeeper keeper;
  keeper.keep({{"osc1_table", 3}, {"osc2_table", 4}, {"osc3_table", 170}});
  EXPECT_EQ(keeper.size(), 2u);
  auto box = keeper.box();
  plenvor::test::NoAllocScope guard;
  EXPECT_TRUE(u.install_prebuilt(*box));
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  EXPECT_FALSE(u.wants_tables());
  EXPECT_EQ(u.osc_table(0), tables::get(3).get());
  EXPECT_EQ(handed<KeptTables>(*box), nullptr);  // the box carries back what was kept before: none

  // A snapshot without the playing table: the table moves into the new snapshot's held places,
  // and the old snapshot goes back without it.
  TableKeeper other;
  other.keep({{"osc1_table", 9}});
  auto next = other.box();
  EXPECT_TRUE(u.install_prebuilt(*next));
  EXPECT_EQ(u.osc_table(0), tables::get(3).get());
  KeptTables* returned = handed<KeptTables>(*next);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(returned->owner_of(tables::get(3).get()), nullptr);
  EXPECT_NE(returned->owner_of(tables::get(4).get()), nullptr);
}

TEST(UlvoProcessor, KeepsAtMostTwelveTables) {
  TableKeeper keeper;
  keeper.keep({{"osc1_table", 5}, {"osc2_table", 5}, {"osc3_table", 170}});
  EXPECT_EQ(keeper.size(), 1u);
  for (unsigned i = 10; i < 23; ++i) keeper.keep({{"osc1_table", i}});
  EXPECT_EQ(keeper.size(), 12u);
  EXPECT_FALSE(keeper.holds(10));
  EXPECT_TRUE(keeper.holds(11));
  EXPECT_TRUE(keeper.holds(22));
}

}  // namespace
