// The synthesized drum kit: its note map against the General MIDI percussion map, pad names,
// chokes, every pad of every kit, levels, panning, tuning and the output stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "dsp/drums/drums.h"
#include "dsp/drums/pads.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/notes.h"
#include "support/signal.h"
#include "support/fft_power.h"

namespace {

using plenvor::dsp::MidiEvent;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::dsp::drums;
using plenvor::test::controller;
using plenvor::test::note_on;
using plenvor::test::play;
using plenvor::test::Stereo;

// Frame counts in the tests are written for this rate: 4800 frames are 100 ms and 96000 are 2 s.
// Changing it moves those times, and the clap's 528-frame spacing no longer fits.
constexpr float SR = 48000.0f;

Drums made(const ParamMap& params = {}, float sr = SR) {
  Drums d;
  d.prepare(sr, 1024);
  d.set_params(params);
  return d;
}

// Gives the row's index in PAD_TABLE. The same index selects the voice, the recipe and the tap's
// meter, which is why the tests pass it to all of them. An id the table lacks gives nullopt, and
// most callers dereference the result unchecked, so they must pass ids spelled as in the table.
std::optional<size_t> pad(std::string_view id) {
  for (size_t i = 0; i < PADS; ++i)
    if (PAD_TABLE[i].id == id) return i;
  return std::nullopt;
}

// Takes the louder of both channels over [from, to). The end is clamped to the length, so the
// default covers the whole signal.
double peak(const Stereo& s, size_t from = 0, size_t to = SIZE_MAX) {
  double p = 0.0;
  const size_t end = std::min(to, s.size());
  for (size_t i = from; i < end; ++i)
    p = std::max({p, std::fabs(static_cast<double>(s.left[i])), std::fabs(static_cast<double>(s.right[i]))});
  return p;
}

// Sums in double over [from, to). Unlike peak() it clamps nothing: the range must lie inside x and
// must not be empty, since an empty one divides 0 by 0.
double rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The General MIDI percussion key map (notes 35 to 59) and the pad each instrument falls to;
// instruments the kit has no pad for play nothing.
struct GmKey {
  int note;
  // Read only for failure messages; the lookup goes by note.
  const char* gm_name;
  const char* pad;  // nullptr: nothing
};
constexpr GmKey GM_KEYS[] = {
    {35, "Acoustic Bass Drum", "kick"}, {36, "Bass Drum 1", "kick"},
    {37, "Side Stick", "rim"},          {38, "Acoustic Snare", "snare"},
    {39, "Hand Clap", "clap"},          {40, "Electric Snare", "snare"},
    {41, "Low Floor Tom", "tom_low"},   {42, "Closed Hi Hat", "hat"},
    {43, "High Floor Tom", "tom_low"},  {44, "Pedal Hi-Hat", "hat"},
    {45, "Low Tom", "tom_mid"},         {46, "Open Hi-Hat", "open_hat"},
    {47, "Low-Mid Tom", "tom_mid"},     {48, "Hi-Mid Tom", "tom_high"},
    {49, "Crash Cymbal 1", "crash"},    {50, "High Tom", "tom_high"},
    {51, "Ride Cymbal 1", "ride"},      {52, "Chinese Cymbal", nullptr},
    {53, "Ride Bell", "ride"},          {54, "Tambourine", nullptr},
    {55, "Splash Cymbal", nullptr},     {56, "Cowbell", "perc"},
    {57, "Crash Cymbal 2", "crash"},    {58, "Vibraslap", nullptr},
    {59, "Ride Cymbal 2", "ride"},
};

TEST(Drums, NotesFollowTheGeneralMidiPercussionMap) {
  for (const GmKey& k : GM_KEYS) {
    // The null check comes first because pad() takes a string_view, which must not be built from a
    // null pointer.
    const auto want = k.pad ? pad(k.pad) : std::nullopt;
    EXPECT_EQ(pad_for_note(k.note), want) << k.note << " " << k.gm_name;
    Drums d = made();
    play(d, {note_on(0, static_cast<uint8_t>(k.note), 100)}, 64);
    // An empty optional equals no index, so for an instrument without a pad this demands that
    // every voice stays idle. For the others exactly one voice may sound.
    for (size_t p = 0; p < PADS; ++p)
      EXPECT_EQ(d.voices()[p].active, want == p) << k.gm_name << " pad " << PAD_TABLE[p].id;
  }
  // The lookup takes an int, so values outside the MIDI range of 0 to 127 must also come back
  // empty, as must the notes just beside the mapped range, 34 and 60.
  for (int note : {-1, 0, 34, 60, 81, 127, 200}) EXPECT_EQ(pad_for_note(note), std::nullopt) << note;
  // Every pad is played by the note its table row names.
  for (size_t p = 0; p < PADS; ++p) EXPECT_EQ(pad_for_note(PAD_TABLE[p].note), p);
}

TEST(Drums, VelocityZeroAndMalformedNotesPlayNothing) {
  Drums d = made();
  // In order: velocity 0, which MIDI treats as a note-off; a note byte of 164, above the 7-bit
  // limit; a velocity above that limit; a length of 2 for a three-byte message; and a real
  // note-off. Each one aims at the kick, so a wrongly accepted event would start a voice.
  const MidiEvent events[] = {{0, {0x99, 36, 0}, 3},
                              {0, {0x99, 36 + 128, 100}, 3},
                              {0, {0x99, 36, 200}, 3},
                              {0, {0x99, 36, 100}, 2},
                              {0, {0x89, 36, 100}, 3}};
  std::vector<float> l(256), r(256);
  ProcessCtx ctx;
  ctx.midi = events;
  d.process(l, r, ctx);
  for (const auto& v : d.voices()) EXPECT_FALSE(v.active);
  for (float x : l) ASSERT_EQ(x, 0.0f);
}

TEST(Drums, PadNamed) {
  struct Case {
    const char* text;
    std::optional<size_t> pad;
  };
  // A whole number goes through the note map: "57" gives the crash at 9, "036" and "+36" both read
  // as 36, while "60" and "52" have no pad. A minus sign, a lone plus or a decimal point matches
  // nothing. Names ignore case and outer whitespace, and the aliases are a fixed set: "kick drum"
  // is known but "snare drum" is not, and a bare "tom" means the low one.
  const Case cases[] = {
      {"  Hi-Hat  ", 4},
      {"Low Tom", 6},
      {"57", 9},
      {"60", std::nullopt},
      {"floor tom", 6},
      {"Cowbell", 11},
      {"+36", 0},
      {"036", 0},
      {"35", 0},
      {"52", std::nullopt},
      {"300", std::nullopt},
      {"-36", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"36.0", std::nullopt},
      {"KICK", 0},
      {"bd", 0},
      {"Closed Hat", 4},
      {"closed-hi-hat", 4},
      {"open_hat", 5},
      {"Open Hat", 5},
      {"OH", 5},
      {"rimshot", 3},
      {"side stick", 3},
      {"Mid Tom", 7},
      {"hi tom", 8},
      {"High Tom", 8},
      {"tom_high", 8},
      {"cymbal", 9},
      {"rd", 10},
      {"\tpercussion\n", 11},
      {"perc", 11},
      {"clap", 2},
      {"claps", 2},
      {"snare drum", std::nullopt},
      {"kick drum", 0},
      {"hh ", 4},
      {"tom", 6},
      {"k", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pad_named(c.text), c.pad) << "'" << c.text << "'";
}

TEST(Drums, KitsChangeTheStudioRecipes) {
  struct Case {
    size_t kit;
    const char* pad;
    // A pointer to member lets each row name the field it checks, so one loop covers them all. It
    // reaches float fields only, hence the separate checks of filter_mode below.
    float Recipe::*field;
    float want;
  };
  const Case cases[] = {
      {1, "tom_low", &Recipe::sweep_to, 73.1f},
      {1, "tom_mid", &Recipe::sweep_to, 107.1f},
      {1, "tom_high", &Recipe::sweep_to, 151.3f},
      {1, "tom_low", &Recipe::tone_decay, 0.42f},
      {1, "tom_mid", &Recipe::tone_decay, 0.364f},
      {1, "tom_high", &Recipe::tone_decay, 0.308f},
      {2, "hat", &Recipe::metal_hz, 44.8f},
      {2, "open_hat", &Recipe::metal_hz, 44.8f},
      {2, "crash", &Recipe::metal_hz, 52.64f},
      {2, "ride", &Recipe::metal_hz, 69.44f},
      {2, "tom_low", &Recipe::sweep_from, 285.0f},
      {2, "tom_mid", &Recipe::sweep_from, 408.5f},
      {2, "tom_high", &Recipe::sweep_from, 570.0f},
      {2, "tom_mid", &Recipe::sweep_s, 0.09f},
      {3, "kick", &Recipe::sweep_from, 130.0f},
      {3, "kick", &Recipe::sweep_to, 56.0f},
      {3, "snare", &Recipe::filter_hz, 4200.0f * 0.62f},
      {3, "crash", &Recipe::metal_hz, 47.0f * 0.86f},
      {3, "rim", &Recipe::click, 0.3f},
      {3, "hat", &Recipe::metal_decay, 0.028f},
      {7, "kick", &Recipe::sweep_to, 56.0f},  // above the last kit: the last kit
  };
  // For the snare's filter_hz near 2604, neighbouring floats lie about 0.00024 apart, so a
  // tolerance of 0.0001 in effect asks for the identical float. That row is therefore written as
  // the product 4200.0f * 0.62f, which has to round as the recipe does.
  for (const auto& c : cases)
    EXPECT_NEAR(recipe(*pad(c.pad), c.kit).*c.field, c.want, 1e-4f) << "kit " << c.kit << " " << c.pad;
  EXPECT_EQ(recipe(*pad("snare"), 2).filter_mode, HIGH_PASS);
  EXPECT_EQ(recipe(*pad("snare"), 0).filter_mode, BAND_PASS);
}

// How many frames each pad stays active from now on (SIZE_MAX: still active after 2 s).
std::vector<size_t> frames_until_silent(Drums& d) {
  // SIZE_MAX marks a pad not yet seen idle, so only the first idle frame is recorded.
  std::vector<size_t> out(PADS, SIZE_MAX);
  std::vector<float> l(1), r(1);
  for (size_t n = 0; n < 96000; ++n) {
    // The voices are read before the frame is rendered, so n counts the frames already played and
    // a pad that is idle from the start gets 0. One-frame blocks make the count exact to the
    // frame.
    for (size_t p = 0; p < PADS; ++p)
      if (!d.voices()[p].active && out[p] == SIZE_MAX) out[p] = n;
    d.process(l, r, ProcessCtx{});
  }
  return out;
}

TEST(Drums, ChokesFadeByTheirRateAndStopAfterAbout1840Samples) {
  // 0.999 x 0.995^n falls below 0.0001 after 1837 samples.
  struct Case {
    const char* what;
    MidiEvent choke;
    std::vector<size_t> choked;
  };
  // Pads 5, 9 and 10 are the open hat, crash and ride. The hat notes may stop only the open hat,
  // while controllers 120 and 123 stop all three, here sent on channels 1 and 6.
  const Case cases[] = {
      {"pedal hat", {0, {0x99, 44, 90}, 3}, {5}},
      {"closed hat", {0, {0x99, 42, 90}, 3}, {5}},
      {"all sound off", {0, {0xB0, 120, 0}, 3}, {5, 9, 10}},
      {"all notes off", {0, {0xB5, 123, 0}, 3}, {5, 9, 10}},
  };
  for (const auto& c : cases) {
    // The long decay keeps the three pads ringing well past the choke, so that the choke and not
    // their own end silences them.
    Drums d = made({{"decay", 2.5}});
    play(d, {note_on(0, 46), note_on(0, 49), note_on(0, 51)}, 4800);
    std::vector<float> l(1), r(1);
    ProcessCtx ctx;
    const MidiEvent e[] = {c.choke};
    ctx.midi = e;
    d.process(l, r, ctx);  // the choke, then one frame
    const std::vector<size_t> silent = frames_until_silent(d);
    // One frame of the fade was already rendered together with the choke, so about 1836 of the
    // 1837 remain.
    for (size_t p : c.choked)
      EXPECT_NEAR(static_cast<double>(silent[p]), 1836.0, 2.0) << c.what << " " << PAD_TABLE[p].id;
  }
  // The closed hat alone chokes nothing but the open hat.
  Drums d = made({{"decay", 2.5}});
  play(d, {note_on(0, 49), note_on(100, 42)}, 4800);
  // Exactly 1 means the crash's fade factor has not been multiplied even once.
  EXPECT_EQ(d.voices()[9].choke, 1.0f);
}

TEST(Drums, EveryPadOfEveryKitIsFiniteAudibleAndEnds) {
  for (size_t kit = 0; kit < KITS; ++kit)
    for (size_t p = 0; p < PADS; ++p) {
      Drums d = made({{"kit", static_cast<double>(kit)}});
      // Twelve seconds at full velocity leave the longest pad time to end by itself.
      const Stereo out = play(d, {note_on(0, PAD_TABLE[p].note, 127)}, 48000 * 12);
      ASSERT_TRUE(plenvor::test::all_finite(out.left) && plenvor::test::all_finite(out.right));
      const double first = plenvor::test::to_db(rms(out.left, 0, 4800));
      EXPECT_GT(plenvor::test::to_db(peak(out, 0, 4800)), -24.0) << "kit " << kit << " " << PAD_TABLE[p].id;
      EXPECT_GT(first, -40.0) << "kit " << kit << " " << PAD_TABLE[p].id;
      EXPECT_LT(peak(out), 1.0);
      EXPECT_FALSE(d.voices()[p].active)
          << "kit " << kit << " " << PAD_TABLE[p].id << " still sounds after 12 s";
      // Once the voice has ended the output must be exactly zero, with no residue from filters or
      // the output stage.
      EXPECT_EQ(out.left.back(), 0.0f);
    }
}

TEST(Drums, GroupLevelsAndOutputLevelSilenceAt60dBDown) {
  struct Case {
    const char* param;
    std::vector<const char*> silenced;
    const char* still_heard;
  };
  // The pad still heard belongs to another group, which shows that a level does not leak: the
  // hats' level must leave the ride alone, and the cymbals' the open hat. The output gain reaches
  // every pad, so it has none.
  const Case cases[] = {
      {"kick_db", {"kick"}, "snare"},
      {"snare_db", {"snare", "clap", "rim"}, "kick"},
      {"hats_db", {"hat", "open_hat"}, "ride"},
      {"toms_db", {"tom_low", "tom_mid", "tom_high"}, "perc"},
      {"cymbals_db", {"crash", "ride"}, "open_hat"},
      {"perc_db", {"perc"}, "tom_high"},
      {"gain_db", {"kick", "snare", "crash"}, nullptr},
  };
  for (const auto& c : cases) {
    for (const char* id : c.silenced) {
      Drums d = made({{c.param, -60.0}});
      // A plain -60 dB gain would leave a thousandth of the level. The comparison with exactly 0
      // demands that the bottom of the range switches the sound off.
      EXPECT_EQ(peak(play(d, {note_on(0, PAD_TABLE[*pad(id)].note)}, 9600)), 0.0) << c.param << " " << id;
    }
    if (c.still_heard) {
      Drums d = made({{c.param, -60.0}});
      EXPECT_GT(peak(play(d, {note_on(0, PAD_TABLE[*pad(c.still_heard)].note)}, 9600)), 0.01) << c.param;
    }
  }
}

// A pad hit so softly that the saturator works in its linear range.
Stereo soft_hit(const char* id, const ParamMap& params, size_t frames = 9600) {
  // With the velocity curve (v/127)^1.6, velocity 1 gives about 0.0004 of full level, where
  // tanh(x) is practically x.
  Drums d = made(params);
  return play(d, {note_on(0, PAD_TABLE[*pad(id)].note, 1)}, frames);
}

TEST(Drums, OutputStageIsNormalisedTanh) {
  // Small signals: 0.8 x 0.8 d / max(tanh(0.8 d), 0.2) times the output gain (0.964 at drive 0).
  const Stereo clean = soft_hit("snare", {{"drive", 0.0}, {"gain_db", 0.0}});
  const Stereo driven = soft_hit("snare", {{"drive", 1.0}, {"gain_db", 0.0}});
  // These are the formula's small-signal gains for d = 1 and d = 6: 0.64 / 0.664 = 0.964 and 3.84
  // / 0.9999 = 3.84. Full drive thus raises a soft hit about 3.98 times.
  const double small = 0.64 / std::tanh(0.8), full = 0.8 * 4.8 / std::tanh(4.8);
  for (size_t i = 100; i < 2000; i += 37)
    EXPECT_NEAR(driven.left[i] / clean.left[i], full / small, 2e-3 * full / small) << i;
  // The output gain comes after the saturator: -6 dB halves a soft hit.
  const Stereo quieter = soft_hit("snare", {{"drive", 0.0}, {"gain_db", -6.0}});
  EXPECT_NEAR(quieter.left[500] / clean.left[500], std::pow(10.0, -6.0 / 20.0), 1e-4);
  // A loud hit with full drive stays below the output gain's ceiling of 0.8 / tanh(4.8).
  Drums d = made({{"drive", 1.0}, {"gain_db", 0.0}});
  EXPECT_LT(peak(play(d, {note_on(0, 36, 127), note_on(0, 38, 127), note_on(0, 49, 127)}, 9600)),
            0.8 / std::tanh(4.8));
}

TEST(Drums, PanSpreadsThePadsByEqualPower) {
  for (const char* id : {"kick", "hat", "tom_low", "tom_high", "crash"}) {
    const float pan = recipe(*pad(id), 0).pan;
    const Stereo s = soft_hit(id, {});
    // Equal power gives left and right the gains sqrt((1 - pan) / 2) and sqrt((1 + pan) / 2), so
    // their ratio does not depend on the pad's level. A pan of 0.2 would give sqrt(1.2 / 0.8) =
    // 1.22. A pad panned fully right would divide by zero here.
    const double want = std::sqrt((1.0 + pan) / (1.0 - pan));
    EXPECT_NEAR(rms(s.right, 0, 4800) / rms(s.left, 0, 4800), want, 1e-3 * want) << id;
  }
}

TEST(Drums, TuningMovesEveryTomsPitch) {
  for (const char* id : {"tom_low", "tom_mid", "tom_high"}) {
    // 32768 frames space the spectrum's bins about 1.5 Hz apart, fine enough to tell the tuned
    // pitches from each other.
    const auto spectrum_of = [&](double st) {
      const Stereo s = soft_hit(id, {{"tune_st", st}}, 32768);
      return plenvor::test::spectrum(s.left, 32768, SR);
    };
    const double base = spectrum_of(0.0).peak_hz(40, 1000), up = spectrum_of(12.0).peak_hz(40, 1000),
                 down = spectrum_of(-7.0).peak_hz(40, 1000);
    // The sweep settles on its end frequency.
    EXPECT_NEAR(base, recipe(*pad(id), 0).sweep_to, 0.1 * recipe(*pad(id), 0).sweep_to) << id;
    // Ratios to the untuned peak cancel its offset from sweep_to, so they can be held tighter than
    // the 10 % allowed above. Twelve semitones double the pitch, and seven down give 2^(-7/12) =
    // 0.667.
    EXPECT_NEAR(up / base, 2.0, 0.03) << id;
    EXPECT_NEAR(down / base, std::pow(2.0, -7.0 / 12.0), 0.03) << id;
  }
}

TEST(Drums, ClapNoiseComesInThreeBurstsThenOneDecayFromFullLevel) {
  const Stereo s = soft_hit("clap", {}, 9600);
  constexpr size_t G = 528;  // 11 ms at 48 kHz
  for (size_t burst = 0; burst < 3; ++burst) {
    // Each burst is measured over 60 frames near its start and over its last 60: burst 1 over 548
    // to 608 and 996 to 1056. The first 20 frames are skipped to stay clear of the onset.
    const double start = rms(s.left, burst * G + 20, burst * G + 80),
                 end = rms(s.left, burst * G + G - 60, burst * G + G);
    EXPECT_GT(start, 4.0 * end) << "burst " << burst;
  }
  const double first = rms(s.left, 20, 80), decay_start = rms(s.left, 3 * G + 20, 3 * G + 80);
  // Both windows hold only 60 frames of noise, so their levels scatter and the tolerance is wide.
  EXPECT_NEAR(decay_start / first, 1.0, 0.5);
  EXPECT_LT(rms(s.left, 3 * G + 600, 3 * G + 660), decay_start);
}

TEST(Drums, ARestartedPadRampsItsOldSoundOutWithoutAJump) {
  Drums d = made();
  const Stereo s = play(d, {note_on(0, 36, 127), note_on(1000, 36, 127)}, 4000);
  // The old sound must be well away from zero just before the second hit, or the check for a jump
  // would pass without any ramp.
  ASSERT_GT(std::fabs(s.left[999]), 0.05f);
  // The new hit starts at phase 0; the old output ramps from where it was.
  EXPECT_LT(std::fabs(s.left[1000] - s.left[999]), 0.05f);
  EXPECT_EQ(d.voices()[0].declick_left, 0u);
}

TEST(Drums, ANoteAtTheBlocksEndIsHeardFromTheNextBlock) {
  Drums d = made();
  std::vector<float> l(256), r(256);
  // Frame 256 is one past the last frame of a 256-frame block. The hit must still start the voice,
  // but with no frame rendered yet, so since_hit stays 0.
  const MidiEvent e[] = {{256, {0x99, 38, 100}, 3}};
  ProcessCtx ctx;
  ctx.midi = e;
  d.process(l, r, ctx);
  for (float x : l) ASSERT_EQ(x, 0.0f);
  EXPECT_TRUE(d.voices()[1].active);
  EXPECT_EQ(d.voices()[1].since_hit, 0u);
  // The event is not sent again, so whatever sounds here comes from the voice started in the
  // previous block.
  d.process(l, r, ProcessCtx{});
  EXPECT_GT(peak(Stereo{l, r}), 0.01);
}

TEST(Drums, TapCarriesTheMidSignalAndPadLevels) {
  Drums d = made();
  const Stereo out = play(d, {note_on(0, 42, 127), note_on(0, 49, 64)}, 1024);
  std::vector<float> latest(1024);
  d.tap()->ring(0).latest(latest);
  // The ring must hold the same float expression exactly, and its latest 1024 samples are the
  // whole of what was played.
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(latest[i], (out.left[i] + out.right[i]) * 0.5f);
  EXPECT_GT(d.tap()->meter(4), 0.0f);
  EXPECT_GT(d.tap()->meter(9), 0.0f);
  // The velocity factor alone is 0.33, which leaves room below the bound.
  EXPECT_LT(d.tap()->meter(9), 0.5f);  // velocity 64: (64/127)^1.6 of a level below 1
  EXPECT_EQ(d.tap()->meter(0), 0.0f);
  d.reset();
  // The meters are read after one more block, which runs with no voice active. Both channels share
  // one buffer because its contents no longer matter.
  d.process(std::span(latest).first(256), std::span(latest).first(256), ProcessCtx{});
  for (size_t p = 0; p < PADS; ++p) EXPECT_EQ(d.tap()->meter(p), 0.0f);
}

TEST(Drums, PlaysWithoutAllocating) {
  Drums d = made();
  std::vector<float> l(256), r(256);
  std::vector<MidiEvent> events;
  // Hits 20 frames apart make the voices overlap, and the all-sound-off at frame 250 then chokes
  // within the same block. The events stay in frame order.
  for (size_t p = 0; p < PADS; ++p)
    events.push_back({static_cast<uint32_t>(p * 20), {0x99, PAD_TABLE[p].note, 100}, 3});
  events.push_back({250, {0xB9, 120, 0}, 3});
  ProcessCtx ctx;
  ctx.midi = events;
  // The map, like the buffers and events, is built before the guarded calls, so that only the
  // kit's own work is checked for allocations.
  const ParamMap params = {{"kit", 2.0}, {"tone", 0.5}};
  EXPECT_NO_ALLOC(d.process(l, r, ctx));
  EXPECT_NO_ALLOC(d.set_params(params));
  EXPECT_NO_ALLOC(d.reset());
}

}  // namespace
