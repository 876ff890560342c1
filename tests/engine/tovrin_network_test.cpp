// Rigs that play a capture or a learned network: the runtime, its bridges and latency, the rig
// processor playing it, the offline render, the calibration performance and the rig built around
// a capture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "dsp/tovrin/excite/excite.h"
#include "dsp/tovrin/from_nam.h"
#include "dsp/tovrin/rig/network.h"
#include "dsp/tovrin/rig/tovrin.h"
#include "dsp/tovrin/voicing.h"
#include "json/parse.h"
#include "support/alloc_guard.h"
#include "support/golden.h"

namespace {

using namespace plenvor::tovrin;
using plenvor::dsp::ProcessCtx;

// The floats' bytes go in as they lie in memory, so the text matches the stored little-endian form
// only on a little-endian machine.
std::string encode(const std::vector<float>& w) {
  std::vector<uint8_t> bytes(w.size() * 4);
  std::memcpy(bytes.data(), w.data(), bytes.size());
  return plenvor::base64::encode_unpadded(bytes);
}

// A Linear capture: y = taps · the newest samples.
nam::Capture linear_capture(std::vector<float> taps, double rate = 48000.0, std::string gear = "amp") {
  nam::Capture c;
  c.name = "Test capture";
  c.architecture = "Linear";
  // receptive_field must equal the number of taps, so it is written from the vector itself. The
  // parse result is dereferenced unchecked because the text is well-formed JSON for any tap count.
  c.config = *plenvor::json::parse(R"({"receptive_field": )" + std::to_string(taps.size()) + R"(, "bias": false})");
  c.weights = encode(taps);
  c.sample_rate = rate;
  c.gear_type = std::move(gear);
  return c;
}

// A tiny network of width 3 and kernel 2. A solo record takes one input and the other form two,
// and both carry a 32-tap cabinet after the network weights.
neural::Learned small_tcn(bool solo) {
  neural::Learned l;
  l.arch = {neural::net::Kind::tcn, solo ? 1u : 2u, 3, 2, {1, 2}};
  l.in_gain.assign(l.arch.inputs, 1.0f);
  l.cab_taps = 32;
  std::vector<float> w(l.arch.network_count() + l.cab_taps);
  // The weights cycle through nine steps from -0.2 to 0.2: i = 0 gives -0.2, i = 4 gives 0 and i =
  // 8 gives 0.2. The remainder is cast to int before 4 is taken off, because an unsigned
  // subtraction would wrap for the first four.
  for (size_t i = 0; i < w.size(); ++i) w[i] = 0.05f * static_cast<float>(static_cast<int>(i % 9) - 4);
  l.weights = encode(w);
  l.solo = solo;
  return l;
}

// Starts from the clean rig and zeroes its gain, push, sag, low clean and level, so what shapes
// the sound is the capture, the 15 Hz high-pass and the cabinet. The instrument still matters,
// since it decides the cabinet curve and its length.
Rig capture_rig(nam::Capture c, Instrument instrument = Instrument::guitar) {
  Rig r = starter(instrument, "clean");
  r.voicing = "linear";
  r.tight_hz = 15.0;
  r.gain_db = r.push_db = r.sag = r.low_clean = r.level_db = 0.0;
  r.nam = std::move(c);
  return r;
}

Rig learned_rig(bool solo) {
  Rig r = starter(Instrument::guitar, "crunch");
  r.learned = small_tcn(solo);
  return r;
}

// The phase is worked out from the index in double for each sample instead of being summed up, so
// it does not drift over long signals. Rounding to float comes last.
std::vector<float> sine(double hz, float rate, size_t n, double amp) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * i / rate));
  return x;
}

TEST(TovrinNetwork, BridgesAndLatencyFollowTheRates) {
  // The first argument is the host rate and the second the network's own rate. Taking the expected
  // latencies from the bridge itself checks that the runtime passes them on.
  const uint32_t c44 = static_cast<uint32_t>(neural::infer::Bridge(44100.0, 48000.0).latency());
  const uint32_t c48_from_44 = static_cast<uint32_t>(neural::infer::Bridge(48000.0, 44100.0).latency());
  struct Case {
    const char* what;
    Rig rig;
    float host;
    uint32_t latency;
    bool bridged;
  };
  // Learned networks run at 48 kHz and a capture at its stored rate. A host rate 0.4 Hz off counts
  // as equal and needs no bridge; beyond that tolerance the runtime holds two bridges and reports
  // their delay.
  const std::vector<Case> cases = {
      {"learned at 48k", learned_rig(true), 48000.0f, 0, false},
      {"learned within 0.5 Hz", learned_rig(false), 48000.4f, 0, false},
      {"learned at 44.1k", learned_rig(true), 44100.0f, c44, true},
      {"44.1k capture at 44.1k", capture_rig(linear_capture({0.5f}, 44100.0)), 44100.0f, 0, false},
      {"44.1k capture at 48k", capture_rig(linear_capture({0.5f}, 44100.0)), 48000.0f, c48_from_44, true},
  };
  // Pins the absolute figure too, since the comparison in the loop would follow the bridge if its
  // delay changed. The pending-rig test below expects the same 34 frames.
  EXPECT_EQ(c44, 34u);
  for (const Case& c : cases) {
    const auto rt = rig::LearnedRt::make(c.rig, c.host);
    ASSERT_TRUE(rt) << c.what;
    EXPECT_EQ(rt->latency(), c.latency) << c.what;
    EXPECT_EQ(rt->bridges.size(), c.bridged ? 2u : 0u) << c.what;
    ASSERT_EQ(rt->chans.size(), 2u);
    EXPECT_TRUE(rt->chans[0].has_network() && rt->chans[1].has_network()) << c.what;
  }
  // A rig with neither a capture nor a learned network gives no runtime, and neither does a
  // capture whose weights cannot be decoded: "*" is not a base64 character.
  EXPECT_FALSE(rig::LearnedRt::make(starter(Instrument::guitar, "crunch"), 48000.0f));
  Rig broken = capture_rig(linear_capture({0.5f}));
  broken.nam->weights = "*";
  EXPECT_FALSE(rig::LearnedRt::make(broken, 48000.0f));
}

// Without taps of its own, a network rig gets the cabinet length of its instrument at 48 kHz, 1024
// for guitar and 2048 for bass. A learned network brings its own 32.
TEST(TovrinNetwork, CabinetsAndTheCaptureWinningOverALearnedNetwork) {
  EXPECT_EQ(rig::LearnedRt::make(capture_rig(linear_capture({0.5f})), 48000.0f)->chans[0].fir().n, 1024u);
  EXPECT_EQ(rig::LearnedRt::make(capture_rig(linear_capture({0.5f}), Instrument::bass), 48000.0f)->chans[0].fir().n,
            2048u);
  EXPECT_EQ(rig::LearnedRt::make(learned_rig(true), 48000.0f)->chans[1].fir().n, 32u);
  // The two networks differ in rate, so net_rate tells which one was built: 44100 is the
  // capture's, while the learned network would give 48000.
  Rig both = capture_rig(linear_capture({0.5f}, 44100.0));
  both.learned = small_tcn(true);
  EXPECT_EQ(rig::LearnedRt::make(both, 44100.0f)->net_rate, 44100.0f);
}

TEST(TovrinNetwork, RenderKeepsTheLengthAndRemovesTheBridgeDelay) {
  const std::array<float, rig::RENDER_KNOBS> knobs{0, 0, 0, 0, 0, 0, 0.0f, 0, 0};  // cabinet off
  const Rig r = capture_rig(linear_capture({0.5f}));
  // The capture runs at 48 kHz, so the first rate goes without a bridge while the other two cross
  // one, from a lower and from a higher host rate.
  for (float rate : {48000.0f, 44100.0f, 96000.0f}) {
    EXPECT_TRUE(rig::render(r, knobs, {}, rate).empty()) << rate;
    const auto x = sine(3000.0, rate, 6000, 0.4);
    const auto y = rig::render(r, knobs, x, rate);
    ASSERT_EQ(y.size(), x.size()) << rate;
    // Linear voicing, flat tone stack, no cabinet: half the input (the 15 Hz high-pass turns a
    // 3 kHz tone by 0.007 rad); one sample of delay left in would be -7 dB.
    double err = 0.0, sig = 0.0;
    // Compares the middle of the signal, leaving out 3000 frames of settling at the start and 200
    // at the end, so neither edge of the input counts towards the error.
    for (size_t i = 3000; i < x.size() - 200; ++i) err += std::pow(y[i] - 0.5 * x[i], 2), sig += std::pow(0.5 * x[i], 2);
    // The limit also catches one sample of delay at 96 kHz, where it is the smallest angle: 2π ·
    // 3000 / 96000 = 0.196 rad, an error of about -14 dB.
    EXPECT_LT(10.0 * std::log10(err / sig), -35.0) << rate;
  }
  // A capture that does not build renders the parametric chain of the rig's voicing.
  Rig broken = r;
  broken.nam->weights = "*";
  Rig plain = r;
  plain.nam.reset();
  const auto x = sine(300.0, 48000.0f, 3000, 0.3);
  // Exact equality is right here, because both calls run the same parametric chain over the same
  // input with no network in either.
  EXPECT_EQ(rig::render(broken, knobs, x, 48000.0f), rig::render(plain, knobs, x, 48000.0f));
}

// Plays both sides in place, overwriting the input with the output, and lets the last block be
// shorter: 4410 frames make 17 blocks of 256 and one of 58. The right side must be at least as
// long as the left, whose length drives the loop.
void play(rig::Tovrin& p, std::vector<float>& left, std::vector<float>& right, size_t block = 256) {
  const ProcessCtx ctx;
  for (size_t at = 0; at < left.size(); at += block) {
    const size_t n = std::min(block, left.size() - at);
    p.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n), ctx);
  }
}

TEST(TovrinNetwork, TheProcessorPlaysTheRigAsRenderDoes) {
  // The seventh knob at 1 puts the cabinet in, so the comparison covers it along with the network.
  const std::array<float, rig::RENDER_KNOBS> knobs{0, 0, 0, 0, 0, 0, 1.0f, 0, 0};
  for (const Rig& r : {capture_rig(linear_capture({0.3f, 0.2f, -0.1f})), learned_rig(false)}) {
    for (float rate : {48000.0f, 44100.0f}) {
      rig::Tovrin p;
      // The state goes in before prepare, so the rig is in place from the first frame and no
      // switch fade disturbs the comparison.
      p.set_state(rig_text(r));
      p.prepare(rate, 256);
      ASSERT_TRUE(p.network()) << rate;
      const uint32_t lat = p.latency();
      EXPECT_EQ(lat, p.network()->latency());
      const auto x = sine(330.0, rate, 8192, 0.3);
      std::vector<float> left = x, right = x;
      // Counts allocations over the whole run, network and bridges included. An empty AllocCounts
      // means that playing neither allocated nor freed.
      plenvor::test::AllocCounts counts = plenvor::test::count_allocs([&] { play(p, left, right); });
      EXPECT_EQ(counts, plenvor::test::AllocCounts{});
      const auto want = rig::render(r, knobs, x, rate);
      float worst = 0.0f;
      // The processor delays its output by lat frames while render has already removed that delay,
      // so frame i of render is frame i + lat here. The last lat frames of the input have not come
      // out yet and are left unchecked.
      for (size_t i = 0; i + lat < x.size(); ++i) worst = std::max(worst, std::fabs(left[i + lat] - want[i]));
      EXPECT_LT(worst, 1e-5f) << rate;
      EXPECT_EQ(left, right);
    }
  }
}

TEST(TovrinNetwork, ANewNetworkRigReportsItsLatencyWhilePendingAndResetReplays) {
  rig::Tovrin p;
  p.prepare(44100.0f, 256);
  EXPECT_EQ(p.latency(), 0u);
  std::vector<float> left(44100 / 10, 0.0f), right = left;
  // Playing 100 ms first matters: a state given to a processor that has already played is held
  // pending and installed through the fade, whereas before the first block it would take effect at
  // once.
  play(p, left, right);
  const Rig r = learned_rig(true);
  p.set_state(rig_text(r));
  EXPECT_TRUE(p.pending());
  // The new latency is reported as soon as the state is given, before the rig is installed.
  EXPECT_EQ(p.latency(), 34u);
  // The limit of 20 passes of 0.1 s each turns an install that never completes into a failure
  // after 2 s of sound instead of an endless loop.
  for (int i = 0; i < 20 && p.pending(); ++i) play(p, left, right);
  ASSERT_FALSE(p.pending());
  ASSERT_TRUE(p.network());
  std::fill(left.begin(), left.end(), 0.0f);
  right = left;
  play(p, left, right);  // the fade back in (6 ms) ends within this block
  const auto x = sine(200.0, 44100.0f, 4096, 0.5);
  std::vector<float> first = x, r1 = x;
  // Resetting before each pass gives both the same starting history, so the outputs must agree bit
  // for bit. Anything reset left behind would show up as a difference.
  p.reset();
  play(p, first, r1);
  std::vector<float> again = x, r2 = x;
  p.reset();
  play(p, again, r2);
  EXPECT_EQ(first, again);
  p.set_state(rig_text(starter(Instrument::guitar, "crunch")));
  EXPECT_EQ(p.latency(), 0u);
}

// ---- the calibration performance and the active level

TEST(TovrinExcite, PerformancesHaveTheirLengthsAndSegments) {
  const auto g = excite::built_in(Instrument::guitar, std::nullopt, 48000.0f);
  const auto b = excite::built_in(Instrument::bass, std::nullopt, 48000.0f);
  // At 48 kHz these are 14.76 s for guitar and 9.54 s for bass, each followed by 64 more frames.
  EXPECT_EQ(g.samples.size(), 708480u + 64u);
  EXPECT_EQ(b.samples.size(), 457920u + 64u);
  ASSERT_EQ(g.segments.size(), 20u);
  EXPECT_EQ(b.segments.size(), 16u);
  // Start and length in frames. The first note lasts 0.28 s and the second starts at 0.32 s, which
  // leaves a gap of 1920 frames, or 40 ms; the same gap precedes the third.
  const std::vector<std::pair<size_t, size_t>> first = {{0, 13440}, {15360, 13440}, {30720, 14400}};
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(g.segments[i].start, first[i].first) << i;
    EXPECT_EQ(g.segments[i].length, first[i].second) << i;
    EXPECT_NEAR(g.segments[i].freq, 82.4f, 0.01f) << i;
  }
  EXPECT_EQ(g.label, "built-in");
  EXPECT_FALSE(g.user);
  EXPECT_NEAR(excite::active_rms_db(g.samples), -24.0f, 0.01f);
  EXPECT_NEAR(excite::active_rms_db(b.samples), -24.0f, 0.01f);
  for (float v : g.samples) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(excite::built_in(Instrument::guitar, std::nullopt, 48000.0f).samples, g.samples);
  // A range that keeps only five entries plays all twenty.
  EXPECT_EQ(excite::built_in(Instrument::guitar, std::pair{700.0f, 800.0f}, 48000.0f).segments.size(), 20u);
  EXPECT_LT(excite::built_in(Instrument::guitar, std::pair{100.0f, 200.0f}, 48000.0f).segments.size(), 20u);
}

// Builds the input for one golden row, chosen by the row's index: a tone followed by nine times
// its length of silence, a decaying tone, a short full-scale square wave, or a tone falling in
// steps. Any other index gives an empty signal.
std::vector<float> level_case(int c) {
  const double rate = 48000.0;
  std::vector<float> x;
  const auto tone = [&](size_t n, auto amp, double hz) {
    for (size_t i = 0; i < n; ++i) x.push_back(static_cast<float>(amp(i) * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
  };
  if (c == 0) tone(480000, [&](size_t i) { return i < 48000 ? 0.5 : 0.0; }, 440.0);
  if (c == 1) tone(240000, [&](size_t i) { return std::exp(-1.6 * i / rate); }, 220.0);
  if (c == 2)
    for (size_t i = 0; i < 3000; ++i) x.push_back((i / 50) % 2 == 0 ? 1.0f : -1.0f);
  // The integer division holds the level constant within each run of 4096 frames, so it falls in
  // twelve steps of 7 dB, from 0 down to -77 dB.
  if (c == 3) tone(12 * 4096, [&](size_t i) { return std::pow(10.0, -7.0 * static_cast<double>(i / 4096) / 20.0); }, 1000.0);
  return x;
}

TEST(TovrinExcite, ActiveLevelAndNormalizeAgreeWithNumpy) {
  const auto rows = plenvor::test::golden_rows("infer/active_level.csv");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) {
    auto x = level_case(static_cast<int>(row[0]));
    EXPECT_NEAR(excite::active_rms_db(x), row[1], 1e-3) << row[0];
    // normalize scales x in place and returns the gain it used, so the level measured on the next
    // line is that of the scaled signal. The tolerance is relative because the gains differ in
    // size between rows.
    EXPECT_NEAR(excite::normalize(x, -24.0f), row[2], row[2] * 2e-4) << row[0];
    EXPECT_NEAR(excite::active_rms_db(x), -24.0f, 1e-3) << row[0];
  }
  // No samples and silent samples have different floors, -120 and -200 dB, so the two results must
  // not be merged.
  EXPECT_EQ(excite::active_rms_db({}), -120.0f);
  EXPECT_EQ(excite::active_rms_db(std::vector<float>(5000, 0.0f)), -200.0f);
}

// ---- a rig around a capture

TEST(TovrinFromNam, CabinetChoiceNameAndVoicing) {
  // With no explicit choice, the gear type decides: an "amp" capture gets the clean rig's cabinet
  // curve and an "amp_cab" one a flat curve of 60 zeros, as its cabinet is already in the sound.
  // True or false overrides the gear type either way.
  const auto prior = rig_from_nam(linear_capture({0.5f}), Instrument::guitar, std::nullopt);
  EXPECT_EQ(prior.name, "Test capture");
  EXPECT_EQ(prior.voicing, "linear");
  EXPECT_EQ(prior.tight_hz, 15.0);
  EXPECT_EQ(prior.cab_db, starter(Instrument::guitar, "clean").cab_db);
  const std::vector<float> zeros(60, 0.0f);
  EXPECT_EQ(rig_from_nam(linear_capture({0.5f}), Instrument::guitar, false).cab_db, zeros);
  EXPECT_EQ(rig_from_nam(linear_capture({0.5f}, 48000.0, "amp_cab"), Instrument::guitar, std::nullopt).cab_db, zeros);
  EXPECT_EQ(rig_from_nam(linear_capture({0.5f}, 48000.0, "amp_cab"), Instrument::bass, true).cab_db,
            starter(Instrument::bass, "clean").cab_db);
}

TEST(TovrinFromNam, TheLevelBringsThePerformanceToMinus20) {
  for (Instrument inst : {Instrument::guitar, Instrument::bass}) {
    const Rig r = rig_from_nam(linear_capture({0.3f, -0.1f, 0.05f}), inst, std::nullopt);
    // Makes sure the level really had to move, so the -20 dB check below cannot pass with a level
    // left at 0.
    EXPECT_GT(std::fabs(r.level_db), 0.5);
    auto ex = excite::built_in(inst, std::nullopt, 48000.0f);
    std::array<float, rig::RENDER_KNOBS> knobs{0, 0, 0, 0, 0, 0, 1.0f, 0, 0};
    EXPECT_NEAR(excite::active_rms_db(rig::render(r, knobs, ex.samples, 48000.0f)), -20.0f, 0.01f);
  }
  struct Case {
    float tap;
    double level;
  };
  // The correction is held to 36 dB either way. A tap of 1e-4 lowers the -24 dB performance by 80
  // dB and would need far more than 36; a tap of 3000 raises it by about 70 and would need a cut
  // beyond -36.
  for (const Case& c : {Case{0.0f, 36.0}, Case{1e-4f, 36.0}, Case{3000.0f, -36.0}})
    EXPECT_EQ(rig_from_nam(linear_capture({c.tap}), Instrument::guitar, std::nullopt).level_db, c.level) << c.tap;
  // A level that is not finite gives no correction at all, while a finite one is subtracted from
  // -20 and then clamped: -30 gives 10, and -200 would give 180 but stops at 36.
  EXPECT_EQ(calibrated_level(std::nan("")), 0.0);
  EXPECT_EQ(calibrated_level(HUGE_VAL), 0.0);
  EXPECT_EQ(calibrated_level(-200.0), 36.0);
  EXPECT_EQ(calibrated_level(-30.0), 10.0);
}

}  // namespace
