// The analog synthesizer as a processor: parameter entry, silence and sleep, pitch against equal
// temperament, block timing of generated notes against the step grid's closed form (generated
// notes sound exactly as host notes played at those frames), block-size independence, the
// output clip, hostile MIDI, and no allocation in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/factory.h"
#include "dsp/kavra/synth.h"
#include "dsp/kavra/vocabulary.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::dsp;
using kavra::synth::Kavra;

constexpr float RATE = 48000.0f;

MidiEvent note_on(uint32_t frame, uint8_t note, uint8_t velocity = 100) { return {frame, {0x90, note, velocity}, 3}; }
MidiEvent note_off(uint32_t frame, uint8_t note) { return {frame, {0x80, note, 0}, 3}; }

struct Phrase {
  std::vector<std::pair<uint64_t, MidiEvent>> events;  // absolute frame, event (its frame unused)
};

struct Transport {
  bool playing = false;
  double bpm = 120.0;
};

// Renders `frames` in blocks of `block`, the events placed at their absolute frames.
std::vector<float> play(Kavra& k, const Phrase& phrase, size_t frames, size_t block, Transport t = {},
                        std::vector<float>* right_out = nullptr) {
  std::vector<float> left(frames), right(frames);
  std::vector<MidiEvent> events;
  size_t next = 0;
  for (size_t at = 0; at < frames; at += block) {
    const size_t n = std::min(block, frames - at);
    events.clear();
    for (; next < phrase.events.size() && phrase.events[next].first < at + n; ++next) {
      MidiEvent e = phrase.events[next].second;
      e.frame = static_cast<uint32_t>(phrase.events[next].first - at);
      events.push_back(e);
    }
    ProcessCtx ctx;
    ctx.midi = events;
    ctx.bpm = t.bpm;
    ctx.playing = t.playing;
    ctx.position = at;
    k.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n), ctx);
  }
  if (right_out) *right_out = right;
  return left;
}

ParamMap with(std::initializer_list<std::pair<const std::string, double>> changes) {
  ParamMap m = kavra::defaults();
  for (const auto& [name, value] : changes) m[name] = value;
  return m;
}

std::unique_ptr<Kavra> synth(const ParamMap& params) {
  auto k = std::make_unique<Kavra>();
  k->prepare(RATE, 1024);
  k->set_params(params);
  return k;
}

float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  float p = 0.0f;
  for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::abs(x[i]));
  return p;
}

TEST(KavraProcessor, ValuesAreCleanedLikeTheMerge) {
  Kavra k;
  ParamMap params = {{"osc1_semi", 7.4}, {"slope", 2.5}, {"cutoff", 50000}, {"tune", 3.3}, {"seq_s16_glide", 0.7}};
  k.set_params(params);
  const ParamMap merged = [&] {
    ParamMap m;
    EXPECT_TRUE(kavra::merge(m, params).ok());
    return m;
  }();
  for (const auto& [name, v] : merged) EXPECT_FLOAT_EQ(k.values()[*kavra::index(name)], static_cast<float>(v)) << name;
  EXPECT_FLOAT_EQ(k.values()[*kavra::index("osc2_fine")], 6.0f);  // absent: the default
  k.set_params({});
  EXPECT_FLOAT_EQ(k.values()[*kavra::index("osc1_semi")], 0.0f);  // absent again: the default, not 7
  EXPECT_TRUE(k.set_param_real(195, 5.0));                          // outside the table: handled, ignored
  EXPECT_TRUE(k.set_param_real(static_cast<uint32_t>(*kavra::index("slope")), 1.4));
  EXPECT_EQ(k.values()[*kavra::index("slope")], 1.0f);
  ASSERT_NE(create("kavra"), nullptr);
  EXPECT_EQ(create("kavra")->latency(), 24u);
}

TEST(KavraProcessor, FreshInstanceIsSilentAndAsleep) {
  auto k = synth(kavra::defaults());
  EXPECT_TRUE(k->asleep());
  const auto out = play(*k, {}, 4096, 256);
  EXPECT_EQ(peak(out), 0.0f);
  // Unprepared (the panel's audition): plays without prepare or reset.
  Kavra local;
  local.set_params(kavra::defaults());
  const auto sound = play(local, {{{0, note_on(0, 60)}}}, 4800, 256);
  EXPECT_GT(peak(sound), 0.01f);
}

// Frequency from the upward zero crossings (interpolated) between `from` and the end.
double frequency(const std::vector<float>& x, size_t from) {
  double first = -1.0, last = -1.0;
  int cycles = -1;
  for (size_t i = from + 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) first = t;
      last = t;
      ++cycles;
    }
  }
  return cycles > 0 ? cycles * RATE / (last - first) : 0.0;
}

TEST(KavraProcessor, OscillatorOneIsInTuneAcrossTheKeyboard) {
  // Osc 1 alone (a triangle), no drift, the filter wide open.
  const ParamMap params = with({{"mix_osc2", 0}, {"osc1_wave", 0}, {"age", 0}, {"cutoff", 20000}, {"keytrack", 0},
                                {"env_amount", 0}, {"filter_velocity", 0}, {"resonance", 0}, {"drive", 0}});
  for (const uint8_t note : {24, 36, 45, 57, 69, 81, 93, 100, 108}) {
    auto k = synth(params);
    const auto out = play(*k, {{{0, note_on(0, note)}}}, 48000, 256);
    const double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    const double cents = 1200.0 * std::log2(frequency(out, 4800) / expected);
    EXPECT_LT(std::abs(cents), 1.0) << int(note);
  }
}

// RMS from `from` to the end.
double rms(const std::vector<float>& x, size_t from) {
  double sum = 0.0;
  for (size_t i = from; i < x.size(); ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(x.size() - from));
}

// The sine sub oscillator alone, through the open ladder: a high tone's level against a low one's
// is the ladder's own response, so the sub-samples reach the decimator in their order (four
// sub-samples taken out of order lose 1.2 dB at 7.9 kHz and fold the oversampled band back).
TEST(KavraProcessor, HighTonesKeepTheLaddersLevelThroughTheDecimator) {
  const ParamMap params = with({{"mix_osc1", 0}, {"mix_osc2", 0}, {"mix_sub", 0.5}, {"sub_wave", 1}, {"osc1_octave", 3},
                                {"age", 0}, {"cutoff", 20000}, {"keytrack", 0}, {"env_amount", 0},
                                {"filter_velocity", 0}, {"resonance", 0}, {"drive", 0}, {"level_db", -12}});
  const auto level = [&](uint8_t note) {
    auto k = synth(params);
    return rms(play(*k, {{{0, note_on(0, note)}}}, 24000, 256), 9600);
  };
  const double low_hz = 440.0 * std::pow(2.0, (72 - 69) / 12.0), high_hz = 440.0 * std::pow(2.0, (119 - 69) / 12.0);
  const auto ladder_at = [](double hz) {
    return kavra::ladder::Ladder::response(3, static_cast<float>(hz), 20000.0f, 4 * RATE, 0.0f, 0.0f);
  };
  const double measured_db = 20.0 * std::log10(level(119) / level(72));
  const double expected_db = 20.0 * std::log10(ladder_at(high_hz) / ladder_at(low_hz));
  EXPECT_NEAR(measured_db, expected_db, 0.2) << high_hz << " Hz against " << low_hz << " Hz";
}

// Long after its smoothing came to rest, a setting moved by the host glides in: the output leaves
// that of an unchanged twin gently, then clearly.
TEST(KavraProcessor, ASettingMovedAfterItsSmoothingRestedGlidesIn) {
  const ParamMap params = with({{"age", 0}, {"cutoff", 400}, {"env_amount", 0}});
  auto moved = synth(params), kept = synth(params);
  const Phrase hold = {{{0, note_on(0, 48)}}};
  play(*moved, hold, 24000, 256);
  play(*kept, hold, 24000, 256);
  ASSERT_TRUE(moved->set_param_real(static_cast<uint32_t>(*kavra::index("cutoff")), 6000.0));
  const auto a = play(*moved, {}, 9600, 256), b = play(*kept, {}, 9600, 256);
  const auto largest_gap = [&](size_t from, size_t to) {
    float gap = 0.0f;
    for (size_t i = from; i < to; ++i) gap = std::max(gap, std::abs(a[i] - b[i]));
    return gap;
  };
  EXPECT_LT(largest_gap(0, 48), 0.02f);
  EXPECT_GT(largest_gap(48, a.size()), 0.1f);
}

// A setting moved alone through set_param_real (which reworks only what that setting reaches)
// sounds exactly as the whole map handed over again with that one value changed, for every
// parameter, while a note holds and the echo and spring run.
TEST(KavraProcessor, OneSettingMovedSoundsAsTheWholeMapWithIt) {
  const ParamMap params = with({{"delay_on", 1}, {"spring_on", 1}, {"mix_osc3", 0.5}, {"mix_noise", 0.1},
                                {"mod1_src", 1}, {"mod1_dst", 3}, {"mod1_amount", 0.2}});
  const Phrase hold = {{{0, note_on(0, 52)}}};
  for (size_t i = 0; i < kavra::PARAM_COUNT; ++i) {
    const ParamSpec& spec = kavra::KAVRA_PARAMS[i];
    const double value = spec.min + 0.3 * (spec.max - spec.min);
    auto alone = synth(params), whole = synth(params);
    play(*alone, hold, 1024, 256);
    play(*whole, hold, 1024, 256);
    ASSERT_TRUE(alone->set_param_real(static_cast<uint32_t>(i), value));
    ParamMap changed = params;
    changed[std::string(spec.name)] = value;
    whole->set_params(changed);
    const auto a = play(*alone, {}, 2048, 64), b = play(*whole, {}, 2048, 64);
    ASSERT_EQ(a, b) << spec.name;
  }
}

// What a call keeps of the settings follows the mod wheel and the tempo: a held note's vibrato
// deepens when the wheel comes up, and a tempo-synced vibrato changes speed with the tempo.
TEST(KavraProcessor, TheWheelAndTheTempoReachAHeldNote) {
  const struct {
    const char* what;
    ParamMap params;
    Phrase change;
    Transport after;
  } cases[] = {
      {"wheel", with({{"age", 0}, {"mod1_amount", 0.3}, {"mod1_wheel", 1}}), {{{0, {0, {0xB0, 1, 127}, 3}}}}, {}},
      {"tempo", with({{"age", 0}, {"mod1_amount", 0.3}, {"mod1_wheel", 0}, {"lfo1_sync", 6}}), {}, {false, 60.0}},
  };
  for (const auto& c : cases) {
    auto moved = synth(c.params), kept = synth(c.params);
    const Phrase hold = {{{0, note_on(0, 48)}}};
    play(*moved, hold, 24000, 256);
    play(*kept, hold, 24000, 256);
    const auto a = play(*moved, c.change, 24000, 256, c.after), b = play(*kept, {}, 24000, 256);
    float gap = 0.0f;
    for (size_t i = 0; i < a.size(); ++i) gap = std::max(gap, std::abs(a[i] - b[i]));
    EXPECT_GT(gap, 0.05f) << c.what;
  }
}

TEST(KavraProcessor, OutputNeverPassesFullScale) {
  const ParamMap loud = with({{"level_db", 12}, {"mix_osc3", 1}, {"mix_sub", 1}, {"mix_noise", 1}, {"drive", 1},
                              {"resonance", 1}, {"feedback", 1}, {"out_drive", 1}, {"delay_on", 1},
                              {"delay_feedback", 0.95}, {"delay_mix", 1}, {"spring_on", 1}, {"spring_mix", 1}});
  auto k = synth(loud);
  std::vector<float> right;
  const auto left = play(*k, {{{0, note_on(0, 36)}, {100, note_on(100, 48)}, {30000, note_off(0, 36)}}}, 96000, 256, {},
                         &right);
  EXPECT_GT(peak(left), 0.9f);
  EXPECT_LE(peak(left), 1.0f);
  EXPECT_LE(peak(right), 1.0f);
}

ParamMap arp_params(double swing) {
  // The echo keeps the reference awake between its notes; with no velocity on the cutoff the
  // filter runs alike before the first note in both.
  return with({{"arp_on", 1}, {"arp_gate", 0.5}, {"arp_swing", swing}, {"arp_rate", 4}, {"aenv_release_ms", 5},
               {"delay_on", 1}, {"filter_velocity", 0}});
}

// The arpeggiator's notes against host notes at the grid frames, in two block layouts.
void expect_grid(bool playing, double swing, uint64_t key_at, const std::vector<uint64_t>& grid) {
  const size_t frames = grid.back() + 3000;  // up to the step after the last
  Phrase keys{{{key_at, note_on(0, 60, 90)}}};
  // The key wakes the voice (its oscillators and drift run on from there): a note started and
  // ended at that frame does the same without a sound.
  Phrase hosted{{{key_at, note_on(0, 60, 90)}, {key_at, note_off(0, 60)}}};
  for (uint64_t t : grid) {
    hosted.events.push_back({t, note_on(0, 60, 90)});
    hosted.events.push_back({t + 3000, note_off(0, 60)});
  }
  ParamMap by_hand = arp_params(swing);
  by_hand["arp_on"] = 0;
  auto reference = synth(by_hand);
  const auto expected = play(*reference, hosted, frames, 256, {playing});
  ASSERT_GT(peak(expected), 0.01f);
  for (const size_t block : {32u, 256u, 1000u}) {
    auto k = synth(arp_params(swing));
    const auto out = play(*k, keys, frames, block, {playing});
    for (size_t i = 0; i < frames; ++i) ASSERT_EQ(out[i], expected[i]) << "frame " << i << " block " << block;
  }
}

TEST(KavraProcessor, ArpeggiatorFollowsAPlayingTransportsGrid) {
  // 1/16 at 120 BPM is 6000 frames; a key at frame 100 waits for step 1; odd steps are late by
  // the swing.
  expect_grid(true, 0.0, 100, {6000, 12000, 18000, 24000, 30000});
  expect_grid(true, 0.5, 100, {9000, 12000, 21000, 24000, 33000});
}

TEST(KavraProcessor, StoppedTransportRunsTheGridFromTheKey) {
  expect_grid(false, 0.0, 777, {777, 6777, 12777, 18777, 24777});
  expect_grid(false, 0.33, 777, {777, 6777 + 1980, 12777, 18777 + 1980, 24777});
}

TEST(KavraProcessor, ArpeggiatorKeepsPlayingWhenTheTransportLoops) {
  auto k = synth(arp_params(0.0));
  std::vector<float> left(256), right(256);
  const MidiEvent key[] = {note_on(10, 60)};
  ProcessCtx ctx;
  ctx.playing = true;
  float after_loop = 0.0f;
  for (size_t b = 0; b < 125; ++b) {
    ctx.position = (b % 100) * 256;  // back to 0 after 100 blocks, as a looping host does
    ctx.midi = b == 0 ? std::span<const MidiEvent>(key) : std::span<const MidiEvent>();
    k->process(left, right, ctx);
    if (b >= 100) after_loop = std::max(after_loop, peak(left));
  }
  EXPECT_GT(after_loop, 0.01f);  // the step at the loop's start plays
}

TEST(KavraProcessor, PhraseIsTheSameInAnyBlockSize) {
  const ParamMap params = with({{"seq_on", 1}, {"seq_s2_on", 0}, {"seq_s3_tie", 1}, {"seq_s5_glide", 1},
                                {"seq_s6_note", 7}, {"seq_s7_accent", 1}, {"lfo1_sync", 9}, {"mod1_src", 1},
                                {"mod1_dst", 3}, {"mod1_amount", 0.3}, {"mod1_wheel", 0}, {"delay_on", 1},
                                {"spring_on", 1}, {"glide_ms", 40}});
  const Phrase phrase{{{500, note_on(0, 48)}, {20000, note_on(0, 55)}, {20001, {0, {0xE0, 0, 80}, 3}},
                       {70000, note_off(0, 55)}, {90000, note_off(0, 48)}}};
  for (const bool playing : {false, true}) {
    auto first = synth(params);
    const auto reference = play(*first, phrase, 120000, 32, {playing});
    ASSERT_GT(peak(reference), 0.01f);
    for (const size_t block : {256u, 1000u}) {
      auto k = synth(params);
      const auto out = play(*k, phrase, 120000, block, {playing});
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], reference[i]) << "frame " << i << " block " << block;
    }
  }
}

// Frames from the last audible output to falling asleep, run block by block after a short note.
size_t frames_awake_after_sound(Kavra& k) {
  play(k, {{{0, note_on(0, 60)}, {2400, note_off(0, 60)}}}, 2400 + 256, 256);
  size_t at = 2400 + 256, last_sound = 0;
  while (!k.asleep() && at < 30 * 48000) {
    std::vector<float> right;
    const auto left = play(k, {}, 256, 256, {}, &right);
    for (size_t i = 0; i < left.size(); ++i)
      if (std::max(std::abs(left[i]), std::abs(right[i])) >= 0.00001f) last_sound = at + i;
    at += 256;
  }
  return at - last_sound;
}

TEST(KavraProcessor, SleepsAfterFiftyMillisecondsOrFourSecondsWithEchoes) {
  auto dry = synth(with({{"aenv_release_ms", 5}}));
  const size_t quick = frames_awake_after_sound(*dry);
  EXPECT_GE(quick, 2400u);
  EXPECT_LE(quick, 2400u + 2 * 256);
  for (const char* effect : {"delay_on", "spring_on"}) {
    auto wet = synth(with({{"aenv_release_ms", 5}, {effect, 1}}));
    const size_t slow = frames_awake_after_sound(*wet);
    EXPECT_GE(slow, 4u * 48000) << effect;
    EXPECT_LE(slow, 4u * 48000 + 2 * 256) << effect;
  }
}

TEST(KavraProcessor, TurningTheSequencerOffEndsItsNote) {
  auto k = synth(with({{"seq_on", 1}, {"seq_s1_tie", 1}, {"seq_s2_tie", 1}}));
  play(*k, {{{0, note_on(0, 48)}}}, 9000, 256);
  EXPECT_FALSE(k->note_state().held.empty());
  k->set_params(kavra::defaults());
  play(*k, {}, 256, 256);
  EXPECT_TRUE(k->note_state().held.empty());
  EXPECT_FALSE(k->generator().running);
  play(*k, {}, 48000, 256);
  EXPECT_TRUE(k->asleep());
}

TEST(KavraProcessor, SustainPedalChangesNothing) {
  const Phrase plain{{{0, note_on(0, 60)}, {5000, note_off(0, 60)}}};
  Phrase pedal = plain;
  pedal.events.insert(pedal.events.begin() + 1, {10, {0, {0xB0, 64, 127}, 3}});
  auto a = synth(kavra::defaults());
  auto b = synth(kavra::defaults());
  EXPECT_EQ(play(*a, plain, 20000, 256), play(*b, pedal, 20000, 256));
}

TEST(KavraProcessor, HostileMidiLeavesNothingStuck) {
  auto k = synth(with({{"delay_on", 1}}));
  std::mt19937 random(54);
  std::vector<MidiEvent> block;
  for (int i = 0; i < 10000; ++i) {
    MidiEvent e{static_cast<uint32_t>(i % 256), {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                                 static_cast<uint8_t>(random())},
                static_cast<uint8_t>(random() % 4)};
    // Note messages with a data byte above 127 must never count as notes; they stay in the mix.
    if (i % 7 == 0) e = {e.frame, {0x90, static_cast<uint8_t>(128 + i % 128), 100}, 3};
    if (i % 11 == 0) e = {e.frame, {0xE3, 0, 0}, 3};
    if (i % 13 == 0) e = {e.frame, {0xE3, 127, 127}, 3};
    block.push_back(e);
  }
  std::sort(block.begin(), block.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
  std::vector<float> left(256), right(256);
  ProcessCtx ctx;
  ctx.midi = block;
  k->process(left, right, ctx);
  // Every well-formed note that was started gets its note-off; then the voice falls silent.
  std::vector<MidiEvent> offs;
  for (uint8_t n = 0; n < 128; ++n) offs.push_back(note_off(0, n));
  ctx.midi = offs;
  k->process(left, right, ctx);
  ctx.midi = {};
  for (int i = 0; i < 4000 && !k->asleep(); ++i) {  // echoes fade, then 4 s
    k->process(left, right, ctx);
    for (size_t j = 0; j < left.size(); ++j) ASSERT_TRUE(std::isfinite(left[j]) && std::isfinite(right[j]));
  }
  EXPECT_TRUE(k->note_state().held.empty());
  EXPECT_TRUE(k->asleep());
}

TEST(KavraProcessor, ProcessAllocatesNothing) {
  auto p = create("kavra");
  ASSERT_NE(p, nullptr);
  p->prepare(RATE, 256);
  const ParamMap params = with({{"arp_on", 1}, {"delay_on", 1}, {"spring_on", 1}, {"mod1_src", 1}, {"mod1_dst", 1},
                                {"mod1_amount", 0.1}, {"mod1_wheel", 0}});
  std::vector<float> left(256), right(256);
  const MidiEvent notes[] = {note_on(0, 60), note_on(3, 64), {9, {0xE0, 0, 127}, 3}, {9, {0xB0, 1, 90}, 3},
                             note_off(200, 60)};
  TapReader reader(p->tap());
  plenvor::test::NoAllocScope guard;
  p->set_params(params);
  ProcessCtx ctx;
  ctx.midi = notes;
  p->process(left, right, ctx);
  ctx.midi = {};
  for (int i = 0; i < 20; ++i) p->process(left, right, ctx);
  p->set_param_real(3, 100.0);
  p->reset();
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  EXPECT_EQ(reader.tap()->meter(kavra::synth::SLOT_NOTES_STARTED), 2.0f);
  EXPECT_EQ(reader.tap()->meter(kavra::synth::SLOT_LAST_KEY), 64.0f);
}

}  // namespace
