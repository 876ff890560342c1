// The vocal tune measured on its output: the pitch it sings out (from the output's zero
// crossings), how it glides there, its tolerance and hysteresis, MIDI targets, latency and the
// exact pass-through of notes it leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dsp/tap.h"
#include "dsp/tune/kernel.h"
#include "dsp/tune/tune.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::MidiEvent;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::tune::Tune;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

double hz_of(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
double note_of(double hz) { return 69.0 + 12.0 * std::log2(hz / 440.0); }

// A sine whose frequency follows hz(t seconds), by phase accumulation.
std::vector<float> tone(const std::function<double(double)>& hz, double seconds, float rate = SR) {
  std::vector<float> x(size_t(seconds * rate));
  double phase = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = float(0.3 * std::sin(2.0 * M_PI * phase));
    phase += hz(double(i) / rate) / rate;
    phase -= std::floor(phase);
  }
  return x;
}
std::vector<float> steady_tone(double hz, double seconds, float rate = SR) {
  return tone([hz](double) { return hz; }, seconds, rate);
}

struct Crossing {
  double time, hz;  // the period ending at this upward crossing
};

// Upward zero crossings, placed between samples by linear interpolation.
std::vector<Crossing> pitch_track(const std::vector<float>& x, float rate = SR) {
  std::vector<Crossing> out;
  double last = -1.0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (!(x[i - 1] < 0.0f && x[i] >= 0.0f)) continue;
    const double at = double(i - 1) + double(x[i - 1]) / double(x[i - 1] - x[i]);
    if (last >= 0.0) out.push_back({at / rate, rate / (at - last)});
    last = at;
  }
  return out;
}

// Mean pitch (as a MIDI note) of the crossings between two times.
double mean_note(const std::vector<Crossing>& track, double from, double to) {
  double sum = 0.0;
  size_t n = 0;
  for (const Crossing& c : track)
    if (c.time >= from && c.time < to) sum += note_of(c.hz), ++n;
  return n ? sum / double(n) : NAN;
}

std::vector<float> through(Tune& p, const std::vector<float>& mono, std::vector<MidiEvent> midi = {},
                           size_t block = 256, float rate = SR) {
  Stereo s = stereo(mono);
  ProcessCtx ctx;
  ctx.sample_rate = rate;
  for (size_t at = 0; at < s.size(); at += block) {
    const size_t n = std::min(block, s.size() - at);
    ctx.midi = at == 0 ? std::span<const MidiEvent>(midi) : std::span<const MidiEvent>();
    p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
  }
  return s.left;
}

std::vector<float> tuned(const ParamMap& params, const std::vector<float>& mono,
                         std::vector<MidiEvent> midi = {}) {
  Tune p = prepared<Tune>(params);
  return through(p, mono, std::move(midi));
}

const ParamMap C_MAJOR = {{"follow_project", 0}, {"key", 0}, {"scale", 0}};
ParamMap with(ParamMap m, const ParamMap& more) {
  for (const auto& [k, v] : more) m[k] = v;
  return m;
}

TEST(Tune, ANoteInTheScaleComesOutAsSung) {
  const auto out = pitch_track(tuned(C_MAJOR, steady_tone(220, 1.0)));
  EXPECT_NEAR(mean_note(out, 0.3, 1.0), note_of(220), 0.02);
}

TEST(Tune, AnOffNoteGlidesToTheNearestNoteOfTheScale) {
  const auto out = pitch_track(tuned(C_MAJOR, steady_tone(230, 1.0)));
  // Settled on A3 within 2 cents.
  EXPECT_NEAR(mean_note(out, 0.4, 1.0), 57.0, 0.02);
  // The glide at the note start: 63 % of the way in about the 20 ms retune time.
  const double from = note_of(230), to = 57.0;
  double start = NAN, reached = NAN;
  for (const Crossing& c : out) {
    const double done = (from - note_of(c.hz)) / (from - to);
    if (std::isnan(start) && done > 0.05) start = c.time;
    if (!std::isnan(start) && done >= 0.632) {
      reached = c.time;
      break;
    }
  }
  ASSERT_FALSE(std::isnan(reached));
  EXPECT_NEAR((reached - start) * 1000.0, 20.0, 7.0);
}

TEST(Tune, HeldNotesGlideSlowerWithHumanize) {
  // A3 sung 0.35 semitone sharp, moving to 0.7 sharp (still nearest A3) after 0.8 s: the output
  // leaps sharp by what the voice moved, then the correction catches up with the humanized time
  // constant, 20 + 0.3 x 300 = 110 ms.
  const auto input = tone([](double t) { return hz_of(t < 0.8 ? 57.35 : 57.7); }, 1.6);
  const ParamMap params = with(C_MAJOR, {{"vibrato", 0}});
  const auto out = pitch_track(tuned(params, input));
  EXPECT_NEAR(mean_note(out, 0.5, 0.8), 57.0, 0.02);
  double top = NAN, top_time = NAN, decayed = NAN;
  for (const Crossing& c : out) {
    if (c.time < 0.8) continue;
    const double dev = note_of(c.hz) - 57.0;
    if (std::isnan(top) && dev > 0.25) top = dev, top_time = c.time;
    if (!std::isnan(top) && dev <= top * std::exp(-1.0)) {
      decayed = c.time;
      break;
    }
  }
  ASSERT_FALSE(std::isnan(decayed));
  EXPECT_NEAR((decayed - top_time) * 1000.0, 110.0, 30.0);
  EXPECT_NEAR(mean_note(out, 1.3, 1.6), 57.0, 0.03);
}

TEST(Tune, HardTuneCorrectsFullyFromTheFirstPlannedGrain) {
  const auto soft = pitch_track(tuned(C_MAJOR, steady_tone(230, 0.6)));
  const auto hard =
      pitch_track(tuned(with(C_MAJOR, {{"hard_tune", 1}, {"speed_ms", 300}}), steady_tone(230, 0.6)));
  const auto between = [](const std::vector<Crossing>& track) {
    size_t n = 0;
    for (const Crossing& c : track) n += note_of(c.hz) < note_of(230) - 0.1 && note_of(c.hz) > 57.1;
    return n;
  };
  EXPECT_LE(between(hard), 2u);  // the crossing that straddles the first corrected grain
  EXPECT_GE(between(soft), 4u);
  EXPECT_NEAR(mean_note(hard, 0.2, 0.6), 57.0, 0.02);
}

TEST(Tune, ToleranceLeavesNearNotesAndHoldsOnceInside) {
  const ParamMap params = with(C_MAJOR, {{"tolerance", 10}, {"hard_tune", 1}});
  const struct {
    const char* what;
    std::function<double(double)> cents;  // above A3, over time
    double want;                          // cents above A3 at the end
  } cases[] = {
      {"8 cents off passes", [](double) { return 8.0; }, 8.0},
      {"25 cents off is corrected", [](double) { return 25.0; }, 0.0},
      {"15 cents from the start is corrected", [](double) { return 15.0; }, 0.0},
      {"drifting from 8 to 15 cents stays as sung",
       [](double t) { return t < 0.4   ? 8.0
                             : t < 0.7 ? 8.0 + 7.0 * (t - 0.4) / 0.3
                                       : 15.0; }, 15.0},
  };
  for (const auto& c : cases) {
    const auto input = tone([&](double t) { return 220.0 * std::pow(2.0, c.cents(t) / 1200.0); }, 1.2);
    const auto out = pitch_track(tuned(params, input));
    EXPECT_NEAR((mean_note(out, 0.9, 1.2) - 57.0) * 100.0, c.want, 1.0) << c.what;
  }
}

TEST(Tune, AVoiceBetweenTwoNotesKeepsItsFirstTarget) {
  // E4 (64) and F4 (65) in C major; a switch needs the other note 0.15 semitone nearer.
  const ParamMap params = with(C_MAJOR, {{"hard_tune", 1}});
  const struct {
    const char* what;
    std::function<double(double)> note;
    double want;
  } cases[] = {
      {"starts at 64.55: F", [](double) { return 64.55; }, 65.0},
      {"from 64.45 to 64.55: stays on E", [](double t) { return t < 0.4 ? 64.45 : 64.55; }, 64.0},
      {"from 64.45 to 64.65: moves to F", [](double t) { return t < 0.4 ? 64.45 : 64.65; }, 65.0},
  };
  for (const auto& c : cases) {
    const auto out = pitch_track(tuned(params, tone([&](double t) { return hz_of(c.note(t)); }, 1.0)));
    EXPECT_NEAR(mean_note(out, 0.7, 1.0), c.want, 0.02) << c.what;
  }
}

MidiEvent midi(uint8_t status, uint8_t a, uint8_t b) { return MidiEvent{0, {status, a, b}, 3}; }

TEST(Tune, MidiTargetsAreTheHeldNotesInTheNearestOctave) {
  const ParamMap params = with(C_MAJOR, {{"midi_target", 1}, {"hard_tune", 1}, {"voice", 2}});
  const auto near_d5 = steady_tone(hz_of(74.3), 0.8);
  // E4 held: D5 becomes E5.
  EXPECT_NEAR(mean_note(pitch_track(tuned(params, near_d5, {midi(0x90, 64, 100)})), 0.5, 0.8), 76.0, 0.02);
  // No note held (or all released by controller 123): the scale's D5.
  EXPECT_NEAR(mean_note(pitch_track(tuned(params, near_d5)), 0.5, 0.8), 74.0, 0.02);
  EXPECT_NEAR(
      mean_note(pitch_track(tuned(params, near_d5, {midi(0x91, 64, 100), midi(0xB3, 123, 0)})), 0.5, 0.8),
      74.0, 0.02);
  // Notes held while the switch is off do nothing.
  EXPECT_NEAR(
      mean_note(pitch_track(tuned(with(params, {{"midi_target", 0}}), near_d5, {midi(0x90, 64, 100)})), 0.5,
                0.8),
      74.0, 0.02);
}

TEST(Tune, HeldNotesFollowOnsOffsAndClearsAndIgnoreBadBytes) {
  Tune p = prepared<Tune>(C_MAJOR);
  const auto held = [&](std::vector<MidiEvent> events) {
    std::vector<float> x(64, 0.0f);
    through(p, x, std::move(events), 64);
    return int(p.tap()->meter(Tune::METER_HELD));
  };
  EXPECT_EQ(held({midi(0x90, 60, 100), midi(0x92, 67, 90), midi(0x90, 72, 80)}), (1 << 0) | (1 << 7));
  EXPECT_EQ(held({midi(0x80, 60, 0)}), (1 << 0) | (1 << 7));  // C5 still held
  EXPECT_EQ(held({midi(0x90, 72, 0)}), 1 << 7);               // velocity 0 releases
  // Malformed messages are ignored: data bytes of 128 or more, a message cut short.
  EXPECT_EQ(held({midi(0x90, 200, 100), midi(0x80, 67, 200), MidiEvent{0, {0x90, 61, 0}, 2}}), 1 << 7);
  // A second release of a note no longer held changes nothing.
  EXPECT_EQ(held({midi(0x90, 0, 1), midi(0x80, 0, 0), midi(0x80, 0, 0)}), 1 << 7);
  EXPECT_EQ(held({midi(0xB0, 120, 0)}), 0);
  EXPECT_EQ(held({midi(0x90, 64, 1)}), 1 << 4);
  p.reset();  // held notes survive a reset
  EXPECT_EQ(held({}), 1 << 4);
}

TEST(Tune, ABelowRangeVoicePassesUncorrected) {
  const auto input = steady_tone(230, 0.8);  // 57.78
  EXPECT_NEAR(mean_note(pitch_track(tuned(with(C_MAJOR, {{"range_low", 59}}), input)), 0.4, 0.8),
              note_of(230), 0.01);
  EXPECT_NEAR(mean_note(pitch_track(tuned(with(C_MAJOR, {{"range_low", 58}}), input)), 0.4, 0.8), 57.0, 0.02);
}

TEST(Tune, BypassedNotesPassExactlyDelayedByTheLatency) {
  ParamMap params = with(C_MAJOR, {{"scale", 13}});
  for (const char* n : {"note_c", "note_cs", "note_d", "note_ds", "note_e", "note_f", "note_fs", "note_g",
                        "note_gs", "note_a", "note_as", "note_b"})
    params[n] = 2;
  for (double mode : {0.0, 1.0}) {
    Tune p = prepared<Tune>(with(params, {{"mode", mode}}));
    const uint32_t latency = p.latency();
    EXPECT_EQ(latency, mode > 0 ? 768u : 0u);
    const auto input = tone([](double t) { return 200.0 + 40.0 * t; }, 1.0);
    bool ran = false;
    std::vector<float> out;
    Stereo s = stereo(input);
    ProcessCtx ctx;
    for (size_t at = 0; at < s.size(); at += 256) {
      const size_t n = std::min<size_t>(256, s.size() - at);
      p.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
      ran = ran || p.running();
    }
    EXPECT_TRUE(ran) << "the grains never ran, so nothing was shown";
    float worst = 0.0f;
    for (size_t i = latency; i < s.size(); ++i)
      worst = std::max(worst, std::fabs(s.left[i] - input[i - latency]));
    for (size_t i = 0; i < latency; ++i) worst = std::max(worst, std::fabs(s.left[i]));
    EXPECT_LT(worst, 1e-5f) << "mode " << mode;
  }
}

TEST(Tune, LatencyFollowsModeAndVoiceAndIsShownOnTheTap) {
  const struct {
    ParamMap params;
    float rate;
    uint32_t want;
  } cases[] = {
      {{{"mode", 1}}, 48000, 768},
      {{{"mode", 1}, {"voice", 0}}, 48000, 960},
      {{{"mode", 1}, {"voice", 2}}, 96000, 960},
      {{{"mode", 1}}, 44100, 706},
      {{{"mode", 0}, {"voice", 0}}, 48000, 0},
  };
  for (const auto& c : cases) {
    Tune p = prepared<Tune>(c.params, c.rate);
    EXPECT_EQ(p.latency(), c.want);
    EXPECT_EQ(p.tap()->meter(Tune::METER_LATENCY), float(c.want));
  }
}

TEST(Tune, LeavingMixModeReturnsToDryAtOnceThenFadesBackIn) {
  Tune p = prepared<Tune>(with(C_MAJOR, {{"mode", 1}}));
  const auto input = steady_tone(230, 1.2);
  Stereo s = stereo(input);
  ProcessCtx ctx;
  const size_t half = 24000;
  p.process(std::span(s.left).first(half), std::span(s.right).first(half), ctx);
  ASSERT_TRUE(p.running());
  p.set_params(with(C_MAJOR, {{"mode", 0}}));
  EXPECT_EQ(p.latency(), 0u);
  EXPECT_FALSE(p.running());
  // The very next samples are the undelayed input.
  std::span<float> rest_l = std::span(s.left).subspan(half), rest_r = std::span(s.right).subspan(half);
  p.process(rest_l.first(64), rest_r.first(64), ctx);
  for (size_t i = 0; i < 64; ++i) EXPECT_NEAR(s.left[half + i], input[half + i], 1e-6f) << i;
  p.process(rest_l.subspan(64), rest_r.subspan(64), ctx);
  EXPECT_TRUE(p.running());
  const auto out = pitch_track(s.left);
  EXPECT_NEAR(mean_note(out, 0.9, 1.2), 57.0, 0.02);
}

TEST(Tune, SilenceAfterAPhraseCrossfadesBackToDry) {
  auto input = steady_tone(230, 0.6);
  input.resize(size_t(SR * 1.0), 0.0f);
  // A quiet noise floor in the gap, to hear whether the dry path is back.
  for (size_t i = size_t(SR * 0.6); i < input.size(); ++i) input[i] = 1e-4f * float((i * 7919) % 13) - 6e-4f;
  Tune p = prepared<Tune>(C_MAJOR);
  const auto out = through(p, input);
  EXPECT_FALSE(p.running());
  for (size_t i = size_t(SR * 0.75); i < out.size(); ++i) ASSERT_EQ(out[i], input[i]) << i;
  EXPECT_EQ(p.tap()->meter(Tune::METER_ACTIVE), 0.0f);
}

TEST(Tune, TapShowsTheNotesWhileRunning) {
  Tune p = prepared<Tune>(with(C_MAJOR, {{"hard_tune", 1}}));
  through(p, steady_tone(230, 0.5));
  const auto& tap = *p.tap();
  EXPECT_EQ(tap.meter(Tune::METER_ACTIVE), 1.0f);
  EXPECT_NEAR(tap.meter(Tune::METER_DETECTED), note_of(230), 0.02);
  EXPECT_EQ(tap.meter(Tune::METER_TARGET), 57.0f);
  EXPECT_NEAR(tap.meter(Tune::METER_CENTS), (note_of(230) - 57.0) * 100.0, 2.0);
  EXPECT_NEAR(tap.meter(Tune::METER_CORRECTION), -(note_of(230) - 57.0) * 100.0, 2.0);
  EXPECT_NEAR(tap.meter(Tune::METER_SUNG_OUT), 57.0, 0.02);
  EXPECT_NEAR(tap.meter(Tune::METER_PEAK), 0.3, 0.03);
  EXPECT_GT(tap.meter(Tune::METER_CONFIDENCE), 0.9f);
}

TEST(Tune, TheProjectKeyTheProcessorAppliesIsTheOneShown) {
  // A voice nearer A#3 (58) than A3 (57): the key in force decides. The plug-in hands "_pkey" -1
  // and "_pscale" 2 when it knows no project key, and the key and scale parameters then hold
  // whether the project is followed or not; the panel shows the same rule's mask.
  const auto input = steady_tone(hz_of(57.6), 0.8);
  const struct {
    ParamMap params;
    double want;
  } cases[] = {
      {with(C_MAJOR, {{"_pkey", -1}, {"_pscale", 2}}), 57.0},             // not followed: C major
      {{{"key", 0}, {"scale", 0}, {"_pkey", -1}, {"_pscale", 2}}, 57.0},  // followed, no key: C major
      {{{"key", 10}, {"_pkey", -1}, {"_pscale", 2}}, 58.0},               // followed, no key: Bb major
      {{{"_pkey", 5}, {"_pscale", 0}}, 58.0},                             // F major has Bb
      {{{"_pkey", 9}, {"_pscale", 13}, {"note_as", 0}}, 57.0},            // the project's custom scale
      {{{"key", 10}, {"scale", 0}}, 58.0},                                // no project: Bb major
  };
  for (const auto& c : cases) {
    const auto out = pitch_track(tuned(with(c.params, {{"hard_tune", 1}}), input));
    EXPECT_NEAR(mean_note(out, 0.5, 0.8), c.want, 0.02);
  }
}

TEST(Tune, TheOutputDoesNotDependOnHowTheHostSplitsItsBlocks) {
  // A gliding voice with a gap, so that grains start, end and re-seed at every kind of boundary;
  // live, mix with a formant shift and added vibrato (grains read at other rates), and formants
  // following a transposition.
  auto input = tone([](double t) { return t < 0.5 ? 180.0 + 120.0 * t : 260.0; }, 1.2);
  std::fill(input.begin() + size_t(SR * 0.7), input.begin() + size_t(SR * 0.8), 0.0f);
  const ParamMap cases[] = {
      C_MAJOR,
      with(C_MAJOR, {{"mode", 1}, {"formant", 2}, {"vib_depth", 30}, {"vib_delay_ms", 0}}),
      with(C_MAJOR, {{"formant_follow", 1}, {"transpose", 3}, {"mix", 0.6}}),
  };
  for (const ParamMap& params : cases) {
    Tune whole = prepared<Tune>(params);
    const auto want = through(whole, input, {}, 4096);
    for (size_t block : {1, 3, 256}) {
      Tune p = prepared<Tune>(params);
      const auto got = through(p, input, {}, block);
      float worst = 0.0f;
      for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
      EXPECT_LT(worst, 1e-6f) << "blocks of " << block << ", mode " << params.count("mode");
    }
  }
}

TEST(Tune, TheKernelReadsRunsAndFoursAsItReadsOneSample) {
  // The grains read a whole run at one phase, or four positions at once: the same sums in the
  // same order as one read, so the same values exactly.
  std::vector<float> x(96);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(std::sin(0.7 * double(i)) + 0.1 * double(i % 5));
  const plenvor::dsp::tune::SincKernel kernel;
  for (size_t q : {1, 77, 128, 255}) {
    for (size_t n : {1, 7, 8, 13, 40}) {
      std::vector<float> run(n);
      kernel.read_run(x.data() + 10, q, n, run.data());
      for (size_t j = 0; j < n; ++j)
        ASSERT_EQ(run[j], kernel.read(x.data() + 7 + j, q)) << q << " " << n << " " << j;
    }
  }
  const uint64_t first[4] = {3, 40, 41, 80};
  const uint32_t phase[4] = {5, 200, 1, 128};
  float a[4], b[4];
  kernel.read_four(x.data(), x.data() + 1, first, phase, a, b);
  for (size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(a[j], kernel.read(x.data() + first[j], phase[j])) << j;
    EXPECT_EQ(b[j], kernel.read(x.data() + 1 + first[j], phase[j])) << j;
  }
}

TEST(Tune, NothingAllocatesOnTheAudioThread) {
  Tune p = prepared<Tune>(with(C_MAJOR, {{"mode", 1}, {"vib_depth", 50}, {"formant", 3}}));
  Stereo s = stereo(steady_tone(230, 0.5));
  std::vector<MidiEvent> events = {midi(0x90, 60, 100)};
  ProcessCtx ctx;
  ctx.midi = events;
  EXPECT_NO_ALLOC(p.process(s.left, s.right, ctx));
  const ParamMap other = with(C_MAJOR, {{"mode", 0}, {"transpose", 5}, {"formant_follow", 1}});
  EXPECT_NO_ALLOC(p.set_params(other));
  EXPECT_NO_ALLOC(p.process(s.left, s.right, ctx));
  EXPECT_NO_ALLOC(p.reset());
  EXPECT_TRUE(all_finite(s.left));
}

}  // namespace
