/*
 * Checks the built-in reverb's delay lengths, decay time, pre-delay, width and mix, and how it
 * handles bad samples and memory. Most tests prepare a reverb with its parameters and run a stereo
 * signal through it in place, so a copy is kept where the input is needed afterwards. Decay is
 * checked twice against the same golden rows: as the value reverb_rt60 computes and as measured on
 * a rendered impulse response. The tail lives in the reverb and carries over from one run to the
 * next until reset.
 */
#include "dsp/builtin/reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/alloc_guard.h"
#include "support/decay.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using plenvor::dsp::builtin::Reverb;
using plenvor::dsp::builtin::reverb_rt60;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// The wet output for a unit impulse into the left input.
Stereo impulse_response(const ParamMap& params, size_t n) {
  Reverb r = prepared<Reverb>(params, SR);
  Stereo s = stereo(std::vector<float>(n));
  s.left[0] = 1.0f;
  run(r, s, SR);
  return s;
}

// Its tap is its own, made once: every call answers the same one.
TEST(BuiltinReverb, AnswersItsOwnTap) {
  Reverb r;
  const auto tap = r.tap();
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(r.tap(), tap);
  r.prepare(48000.0f, 256);
  EXPECT_EQ(r.tap(), tap);
  EXPECT_NE(Reverb().tap(), tap);
}

// Lengths scale by rate / 44100 and lose the fraction: 1116 * 48000 / 44100 is 1214.7, so 1214.
// The right channel's lines are 23 frames longer than the left's at 44.1 kHz and 25 at 48 kHz. The
// pre-delay line holds a quarter of a second, 12000 frames at 48 kHz.
TEST(BuiltinReverb, DelayLinesAreTheTuningsScaledToTheRate) {
  struct Case {
    float rate;
    std::vector<size_t> combs[2], allpasses[2];
    size_t predelay_line;
  };
  const Case cases[] = {
      {44100,
       {{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640}},
       {{556, 441, 341, 225}, {579, 464, 364, 248}},
       11025},
      {48000,
       {{1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760}, {1239, 1318, 1414, 1500, 1572, 1647, 1719, 1785}},
       {{605, 480, 371, 244}, {630, 505, 396, 269}},
       12000},
  };
  for (const Case& c : cases) {
    Reverb r;
    r.prepare(c.rate, 256);
    for (int ch = 0; ch < 2; ++ch) {
      std::vector<size_t> combs, allpasses;
      for (const auto& comb : r.combs(ch)) combs.push_back(comb.buffer.size());
      for (const auto& allpass : r.allpasses(ch)) allpasses.push_back(allpass.buffer.size());
      EXPECT_EQ(combs, c.combs[ch]) << c.rate << " channel " << ch;
      EXPECT_EQ(allpasses, c.allpasses[ch]) << c.rate << " channel " << ch;
    }
    EXPECT_EQ(r.predelay_line_length(), c.predelay_line);
  }
}

TEST(BuiltinReverb, PreDelayLengthIsHeldToTheLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double ms;
    size_t want;
  };
  // 20 ms at 48 kHz is 960 frames. 0.01 ms is 0.48 of a frame and is held at 1, as are zero,
  // negatives and NaN; 250 ms would be the whole line of 12000 and stops one short.
  for (const Case c : {Case{20, 960}, Case{0, 1}, Case{0.01, 1}, Case{-3, 1}, Case{nan, 1}, Case{250, 11999},
                       Case{1000, 11999}}) {
    EXPECT_EQ(prepared<Reverb>({{"predelay_ms", c.ms}}, SR).predelay_length(), c.want) << c.ms;
  }
  Reverb unprepared;
  // Before prepare even 100 ms stays at 1 frame.
  unprepared.set_params({{"predelay_ms", 100}});
  EXPECT_EQ(unprepared.predelay_length(), 1u);
}

TEST(BuiltinReverb, Rt60MatchesTheOracle) {
  const auto rows = golden_rows("comb_reverb_decay.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows)
    EXPECT_NEAR(reverb_rt60(float(r[0]), float(r[1]), float(r[2]), float(r[3])), r[4], 1e-4 * r[4])
        << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
}

// The tail decays at the network's rate: Schroeder integration in an octave band agrees with the
// same measurement on the oracle's simulation of the network, and with the mean comb's rt60 to
// within the spread of the comb lengths.
TEST(BuiltinReverb, TailDecaysAtTheNetworkRate) {
  size_t checked = 0;
  for (const auto& r : golden_rows("comb_reverb_decay.csv")) {
    // Rows without a simulated decay hold NaN there; the count at the end keeps the test from
    // passing on skipped rows alone.
    if (std::isnan(r[5])) continue;
    const Stereo ir =
        impulse_response({{"size", r[0]}, {"damping", r[1]}, {"mix", 1}, {"predelay_ms", 0}}, size_t(4 * SR));
    const double got = schroeder_rt60(octave_band(ir.left, r[3]), SR);
    EXPECT_NEAR(got, r[5], 0.03 * r[5]) << r[0] << "," << r[1] << " at " << r[3];
    EXPECT_NEAR(got, r[4], 0.1 * r[4]) << r[0] << "," << r[1] << " at " << r[3];
    ++checked;
  }
  EXPECT_GE(checked, 8u);
}

TEST(BuiltinReverb, FirstOutputComesAfterPreDelayAndShortestComb) {
  const Stereo ir = impulse_response({{"mix", 1}, {"predelay_ms", 10}}, 4000);
  // 10 ms is 480 frames and the left channel's shortest comb is 1214, so the impulse is first
  // heard at frame 1694; the all-passes add no delay to it.
  const size_t first = 480 + 1214;
  for (size_t i = 0; i < first; ++i) ASSERT_EQ(ir.left[i], 0.0f) << i;
  EXPECT_NE(ir.left[first], 0.0f);
}

TEST(BuiltinReverb, WidthSetsTheStereoSpread) {
  const Stereo wide = impulse_response({{"mix", 1}, {"width", 1}}, 9600);
  EXPECT_NE(wide.left, wide.right);
  // Width 1 keeps the channels apart: the right's first echo comes from its own longer combs.
  size_t first_l = 0, first_r = 0;
  while (wide.left[first_l] == 0.0f) ++first_l;
  while (wide.right[first_r] == 0.0f) ++first_r;
  // 25 frames at 48 kHz. The indices are unsigned, so a right echo ahead of the left wraps to a
  // huge number and fails as well.
  EXPECT_EQ(first_r - first_l, 1239u - 1214u);
  const Stereo mono = impulse_response({{"mix", 1}, {"width", 0}}, 9600);
  EXPECT_EQ(mono.left, mono.right);
}

TEST(BuiltinReverb, MixZeroPassesTheInputWhileTheTailBuilds) {
  Reverb r = prepared<Reverb>({{"mix", 0}}, SR);
  Stereo s{pink_noise(1, 4800, 0.5), pink_noise(2, 4800, 0.5)};
  const Stereo input = s;
  run(r, s, SR);
  EXPECT_EQ(s.left, input.left);
  EXPECT_EQ(s.right, input.right);
  // Silence goes in from here, so the energy can only come from what the network took in while mix
  // was 0.
  r.set_params({{"mix", 1}});
  Stereo tail = stereo(std::vector<float>(4800));
  run(r, tail, SR);
  double energy = 0;
  for (float v : tail.left) energy += double(v) * v;
  EXPECT_GT(energy, 1e-6);
}

// Only the constructor allocates (its tap); settings and processing before prepare allocate
// nothing, and the audio passes untouched.
TEST(BuiltinReverb, NothingHappensBeforePrepareAndNothingIsAllocated) {
  Reverb r;
  EXPECT_NO_ALLOC(r.set_params({}));
  Stereo s = stereo(pink_noise(3, 1000, 0.5));
  const Stereo input = s;
  EXPECT_NO_ALLOC(r.process(s.left, s.right, ProcessCtx{}));
  EXPECT_EQ(s.left, input.left);
}

TEST(BuiltinReverb, ResetClearsTheTail) {
  Reverb r = prepared<Reverb>({{"mix", 1}}, SR);
  Stereo s = stereo(pink_noise(4, 4800, 0.5));
  run(r, s, SR);
  EXPECT_NO_ALLOC(r.reset());
  Stereo quiet = stereo(std::vector<float>(4800));
  run(r, quiet, SR);
  for (float v : quiet.left) ASSERT_EQ(v, 0.0f);
}

TEST(BuiltinReverb, AudioThreadCallsNeverAllocate) {
  Reverb r = prepared<Reverb>({}, SR);
  Stereo s = stereo(pink_noise(5, 1024, 0.5));
  // Built ahead of the guarded calls, so the map's own construction is not counted against
  // set_params.
  const ParamMap params = {{"size", 0.9}, {"damping", 0.1}, {"predelay_ms", 80}, {"low_cut", 100}};
  EXPECT_NO_ALLOC(r.set_params(params));
  EXPECT_NO_ALLOC(r.process(s.left, s.right, ProcessCtx{}));
  EXPECT_NO_ALLOC(r.reset());
}

TEST(BuiltinReverb, RecoversFromANonFiniteSample) {
  Reverb r = prepared<Reverb>({{"mix", 0.5}}, SR);
  Stereo s = stereo(sine(300, SR, 48000, 0.5));
  s.left[1000] = std::numeric_limits<float>::quiet_NaN();
  s.right[1000] = std::numeric_limits<float>::infinity();
  run(r, s, SR);
  // The bad frame itself is left out, since at mix 0.5 the dry signal may carry it. From the very
  // next frame both channels must be finite, which a NaN left circulating in the combs would
  // prevent.
  EXPECT_TRUE(all_finite(std::span(s.left).subspan(1001)));
  EXPECT_TRUE(all_finite(std::span(s.right).subspan(1001)));
}

}  // namespace
