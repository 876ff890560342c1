// The loudness and true-peak meter, against libebur128's readings of the same signals and on the
// behaviours of its blocks, hold and recovery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "dsp/loudness.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::Loudness;
using namespace plenvor::test;

// The signals of tools/oracles/loudness_golden.py.
struct Signal {
  int kind, layout;
  double rate, freq, amplitude, phase, seconds;
  auto key() const { return std::tuple(kind, layout, rate, freq, amplitude, phase, seconds); }
  bool operator<(const Signal& o) const { return key() < o.key(); }
};

Stereo make(const Signal& s) {
  const size_t frames = static_cast<size_t>(std::lround(s.seconds * s.rate));
  std::vector<float> left(frames), other(frames);
  if (s.kind == 0) {
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / s.rate;
      left[i] = static_cast<float>(s.amplitude * std::sin(2.0 * M_PI * s.freq * t + s.phase));
      other[i] = static_cast<float>(0.5 * s.amplitude * std::sin(2.0 * M_PI * 1.5 * s.freq * t + s.phase));
    }
  } else {
    const auto seed = static_cast<uint32_t>(s.phase);
    left = pink_noise(seed, frames, s.amplitude);
    other = pink_noise(seed + 1, frames, s.amplitude);
  }
  if (s.layout == 0) return Stereo{left, left};
  if (s.layout == 1) return Stereo{left, std::vector<float>(frames, 0.0f)};
  return Stereo{left, other};
}

struct Reading {
  size_t frame;
  double momentary, short_term;
};

// Measures `signal` in runs of at most `run` frames, reading the meter at the given frames.
std::vector<Reading> measured(Loudness& meter, const Stereo& signal, size_t run,
                              const std::vector<size_t>& at) {
  std::vector<Reading> readings;
  size_t done = 0;
  for (size_t next : at) {
    while (done < next) {
      const size_t n = std::min(run, next - done);
      meter.measure(std::span(signal.left).subspan(done, n), std::span(signal.right).subspan(done, n));
      done += n;
    }
    readings.push_back({next, meter.momentary(), meter.short_term()});
  }
  return readings;
}

// At 48 kHz the design gives the coefficients printed in ITU-R BS.1770-4, tables 1 and 2.
TEST(Loudness, KWeightingAtFortyEightKilohertzIsTheStandardOne) {
  const auto shelf = plenvor::dsp::k_weighting_shelf(48000.0f);
  const auto high_pass = plenvor::dsp::k_weighting_high_pass(48000.0f);
  const double got[] = {shelf.b0,     shelf.b1,     shelf.b2,     shelf.a1,     shelf.a2,
                        high_pass.b0, high_pass.b1, high_pass.b2, high_pass.a1, high_pass.a2};
  const double standard[] = {1.53512485958697,
                             -2.69169618940638,
                             1.19839281085285,
                             -1.69065929318241,
                             0.73248077421585,
                             1.0,
                             -2.0,
                             1.0,
                             -1.99004745483398,
                             0.99007225036621};
  for (size_t i = 0; i < std::size(got); ++i) EXPECT_NEAR(got[i], standard[i], 2e-7) << i;
}

TEST(Loudness, AgreesWithTheReferenceMeter) {
  std::map<Signal, std::vector<std::vector<double>>> signals;
  for (const auto& r : golden_rows("loudness_ebur128.csv")) {
    ASSERT_EQ(r.size(), 11u);
    signals[Signal{int(r[0]), int(r[5]), r[1], r[2], r[3], r[4], r[6]}].push_back(r);
  }
  ASSERT_EQ(signals.size(), 15u);
  for (const auto& [sig, rows] : signals) {
    const Stereo signal = make(sig);
    std::vector<size_t> at;
    for (const auto& r : rows) at.push_back(static_cast<size_t>(r[7]));
    at.push_back(signal.size());
    Loudness meter;
    meter.prepare(static_cast<float>(sig.rate));
    const auto readings = measured(meter, signal, 256, at);
    const size_t block = static_cast<size_t>(sig.rate / 10);
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(testing::Message()
                   << "kind " << sig.kind << " rate " << sig.rate << " freq " << sig.freq << " amplitude "
                   << sig.amplitude << " layout " << sig.layout << " at frame " << readings[i].frame);
      EXPECT_NEAR(readings[i].momentary, rows[i][8], 0.1);
      // Before 3 s the reference averages in the silence before the signal; this meter only the
      // blocks it has seen (checked below).
      if (readings[i].frame >= 30 * block) {
        EXPECT_NEAR(readings[i].short_term, rows[i][9], 0.1);
      }
    }
    EXPECT_NEAR(meter.publish(0).max_db, rows[0][10], 0.2)
        << "true peak, kind " << sig.kind << " freq " << sig.freq << " layout " << sig.layout;
  }
}

// One 100 ms block of a tone, then the tone 20 dB lower: the momentary loudness averages at
// most the 4 newest blocks, the short-term every block seen so far, up to 30.
TEST(Loudness, BlocksAveragedSoFar) {
  Loudness meter;
  meter.prepare(48000.0f);
  std::vector<float> tone = sine(1000.0, 48000.0, 4800 * 40, 0.5);
  for (size_t i = 4800; i < tone.size(); ++i) tone[i] *= 0.1f;
  const Stereo s = stereo(tone);
  EXPECT_EQ(meter.momentary(), -120.0f);
  measured(meter, s, 4799, {4799});
  EXPECT_EQ(meter.momentary(), -120.0f) << "nothing before the first whole block";
  meter.measure(std::span(s.left).subspan(4799, 1), std::span(s.right).subspan(4799, 1));
  const double first = meter.momentary();
  EXPECT_NEAR(first, -6.02, 0.05);  // a -6 dBFS sine at 1 kHz on both channels
  EXPECT_EQ(meter.short_term(), meter.momentary());
  const double loud = std::pow(10.0, (first + 0.691) / 10.0), quiet = loud / 100.0;
  auto lufs = [](double mean_square) { return 10.0 * std::log10(mean_square) - 0.691; };
  for (size_t k = 2; k <= 40; ++k) {
    meter.measure(std::span(s.left).subspan(4800 * (k - 1), 4800),
                  std::span(s.right).subspan(4800 * (k - 1), 4800));
    SCOPED_TRACE(k);
    const double blocks = static_cast<double>(k);
    EXPECT_NEAR(meter.momentary(), k <= 4 ? lufs((loud + (blocks - 1) * quiet) / blocks) : lufs(quiet), 0.05);
    EXPECT_NEAR(meter.short_term(), k <= 30 ? lufs((loud + (blocks - 1) * quiet) / blocks) : lufs(quiet),
                0.05);
  }
}

TEST(Loudness, SilenceReadsTheFloors) {
  Loudness meter;
  meter.prepare(44100.0f);
  const Stereo silence = stereo(std::vector<float>(44100, 0.0f));
  measured(meter, silence, 512, {silence.size()});
  const auto r = meter.publish(512);
  EXPECT_EQ(r.momentary, -120.0f);
  EXPECT_EQ(r.short_term, -120.0f);
  EXPECT_NEAR(r.hold_db, -180.0f, 1e-3f);
  EXPECT_NEAR(r.max_db, -180.0f, 1e-3f);
}

// With no further peaks the published hold falls by 20 dB per second of published frames while
// the maximum stays; publishing no frames changes nothing.
TEST(Loudness, HoldFallsTwentyDecibelsASecondWhileTheMaximumStays) {
  Loudness meter;
  meter.prepare(48000.0f);
  measured(meter, stereo(sine(997.0, 48000.0, 4800, 0.5)), 256, {4800});
  const Stereo silence = stereo(std::vector<float>(480, 0.0f));
  measured(meter, silence, 480, {480});  // the history empties
  const auto start = meter.publish(0);
  EXPECT_NEAR(start.hold_db, -6.02, 0.05);
  EXPECT_EQ(meter.publish(0).hold_db, start.hold_db);
  float last = start.hold_db;
  for (int block = 1; block <= 150; ++block) {  // 1.5 s in blocks of 10 ms
    measured(meter, silence, 480, {480});
    const auto r = meter.publish(480);
    EXPECT_NEAR(r.hold_db, last, 1e-4) << "the hold published is taken before the block's decay";
    EXPECT_EQ(r.max_db, start.max_db);
    last = start.hold_db - 20.0f * 0.01f * static_cast<float>(block);
  }
  EXPECT_NEAR(meter.publish(0).hold_db, start.hold_db - 30.0f, 1e-3);
}

// Inter-sample peaks count: a quarter-rate sine whose samples sit at 0.707 of its crest reads
// about 0 dBTP, and a later smaller signal cannot lower the maximum.
TEST(Loudness, TruePeakSeesBetweenTheSamples) {
  Loudness meter;
  meter.prepare(48000.0f);
  std::vector<float> x(4800);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(std::sin(M_PI / 2 * double(i) + M_PI / 4));
  const Stereo s = stereo(x);
  EXPECT_NEAR(*std::max_element(x.begin(), x.end()), 0.7071, 1e-3);
  measured(meter, s, 64, {s.size()});
  EXPECT_NEAR(meter.publish(0).max_db, 0.0, 0.2);
  EXPECT_GT(meter.true_peak_max(), 0.95f);
}

// The readings do not depend on how the frames are split into runs (the filters' lag across runs,
// the skipped true-peak interpolation and the block boundaries are all exact).
TEST(Loudness, RunLengthsGiveTheSameReadings) {
  std::vector<float> l = pink_noise(5, 96000, 0.4), r = pink_noise(9, 96000, 0.2);
  for (size_t i = 0; i < l.size(); ++i) l[i] *= (i / 9000) % 2 ? 1.0f : 0.1f;  // bursts
  const Stereo signal{l, r};
  std::vector<size_t> at;
  for (size_t f = 7000; f < signal.size(); f += 7000) at.push_back(f);
  Loudness reference;
  reference.prepare(48000.0f);
  const auto expected = measured(reference, signal, 4800, at);
  for (size_t run : {1, 3, 64, 256, 1000}) {
    Loudness meter;
    meter.prepare(48000.0f);
    const auto got = measured(meter, signal, run, at);
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(got[i].momentary, expected[i].momentary) << run << " at " << at[i];
      EXPECT_EQ(got[i].short_term, expected[i].short_term) << run << " at " << at[i];
    }
    EXPECT_EQ(meter.true_peak_max(), reference.true_peak_max()) << run;
    EXPECT_EQ(meter.true_peak_hold(), reference.true_peak_hold()) << run;
  }
}

// One non-finite sample costs only its moment: the filters start afresh and the readings of the
// following blocks are those of the clean signal.
TEST(Loudness, RecoversFromANonFiniteSample) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Stereo clean = stereo(sine(997.0, 48000.0, 48000, 0.25)), spoiled = clean;
    spoiled.left[10000] = bad;
    Loudness a, b;
    a.prepare(48000.0f);
    b.prepare(48000.0f);
    const auto want = measured(a, clean, 256, {48000});
    const auto got = measured(b, spoiled, 256, {48000});
    EXPECT_NEAR(got[0].momentary, want[0].momentary, 0.01) << bad;
    EXPECT_TRUE(std::isfinite(got[0].short_term)) << bad;
    EXPECT_NEAR(got[0].short_term, want[0].short_term, 0.1) << bad;
    EXPECT_NEAR(b.true_peak_max(), a.true_peak_max(), 1e-6f) << bad;
  }
}

TEST(Loudness, ResetClearsTheReadingsButKeepsTheDesign) {
  const Stereo s = stereo(sine(997.0, 44100.0, 44100, 0.5));
  Loudness fresh, used;
  fresh.prepare(44100.0f);
  used.prepare(44100.0f);
  measured(used, s, 300, {s.size()});
  used.reset();
  const auto r = used.publish(0);
  EXPECT_EQ(r.momentary, -120.0f);
  EXPECT_EQ(r.short_term, -120.0f);
  EXPECT_EQ(used.true_peak_max(), 0.0f);
  EXPECT_EQ(used.true_peak_hold(), 0.0f);
  const auto want = measured(fresh, s, 300, {s.size()});
  const auto got = measured(used, s, 300, {s.size()});
  EXPECT_EQ(got[0].momentary, want[0].momentary);
  EXPECT_EQ(used.true_peak_max(), fresh.true_peak_max());
}

TEST(Loudness, MeasuringAndPublishingDoNotAllocate) {
  Loudness meter;
  meter.prepare(48000.0f);
  const Stereo s = stereo(sine(440.0, 48000.0, 9600, 0.9));
  EXPECT_NO_ALLOC({
    meter.measure(s.left, s.right);
    meter.publish(s.size());
    meter.reset();
    meter.prepare(96000.0f);
  });
}

}  // namespace
