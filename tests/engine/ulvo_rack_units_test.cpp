// The rack's tone, dynamics and modulation units measured against tools/oracles/ulvo_rack_golden.py:
// the distortion's curves, the squash's gain law and crossover sum, the frequency shifter's
// sidebands; and every one of these units at hostile block sizes, rates and parameter corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/ulvo/fx/dimension.h"
#include "dsp/ulvo/fx/dist.h"
#include "dsp/ulvo/fx/eq3.h"
#include "dsp/ulvo/fx/mod_delay.h"
#include "dsp/ulvo/fx/ott.h"
#include "dsp/ulvo/fx/phaser.h"
#include "dsp/ulvo/fx/shifter.h"
#include "dsp/ulvo/fx/units.h"
#include "dsp/ulvo/ulvo_params.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using plenvor::test::Stereo;
using plenvor::test::to_db;
using plenvor::test::tone_amplitude;

// Runs the signal through the unit in place, in host blocks of `block` cut into slices of 64.
void run_unit(fx::Unit& u, const std::vector<float>& rows, Stereo& s, float sr, size_t block = 64) {
  ProcessCtx ctx;
  ctx.sample_rate = sr;
  for (size_t at = 0; at < s.size(); at += block) {
    const size_t end = std::min(s.size(), at + block);
    for (size_t k = at; k < end; k += fx::UNIT_BLOCK) {
      const size_t n = std::min(end - k, fx::UNIT_BLOCK);
      const ProcessCtx slice = fx::slice_context(ctx, k, n);
      u.run(rows, {s.left.data() + k, n}, {s.right.data() + k, n}, {slice, sr, 220.0f});
    }
  }
}

template <class U, class... A>
U prepared(float sr, A... args) {
  U u(args...);
  u.prepare(sr, 4096);
  u.reset();
  return u;
}

std::span<const float> last(const std::vector<float>& x, double seconds, float sr) {
  return std::span<const float>(x).last(static_cast<size_t>(seconds * sr));
}

TEST(UlvoRackUnits, DistShapeFollowsItsFormulas) {
  const auto rows = plenvor::test::golden_rows("ulvo_rack_shapes.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    const float y = fx::dist_shape(static_cast<uint64_t>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]));
    // Beyond float rounding of the result, the folds inherit the rounding of their argument g x.
    const double tol = 2e-6 + 2e-5 * std::fabs(r[3]) + 2e-7 * std::fabs(r[1]) * std::pow(10.0, r[2] / 20.0);
    EXPECT_NEAR(y, r[3], tol) << "type " << r[0] << " x " << r[1] << " drive " << r[2];
  }
  for (float d : {0.0f, 17.0f, 36.0f}) {
    EXPECT_EQ(fx::dist_shape(fx::DOWNSAMPLE, 0.123f, d), 0.123f);
    EXPECT_NEAR(fx::dist_shape(fx::ASYM, 0.0f, d), 0.0f, 1e-6f);
  }
}

// Hard clip at 36 dB of drive comes out about 8 dB below its input; with dynamics 1 its mean level
// follows the input's instead (the envelopes follow the mean of |x|).
TEST(UlvoRackUnits, DistDynamicsKeepsTheInputLevel) {
  const float sr = 48000.0f;
  for (float dynamics : {0.0f, 1.0f}) {
    auto d = prepared<fx::Dist>(sr);
    Stereo s = plenvor::test::stereo(plenvor::test::sine(220.0, sr, 24000, 0.5));
    run_unit(d, {2.0f, 36.0f, 20000.0f, 1.0f, 20.0f, dynamics}, s, sr);
    double mean = 0.0;
    for (float x : last(s.left, 0.2, sr)) mean += std::fabs(x) / (0.2 * sr);
    const double sine_mean = 0.5 * 2.0 / 3.14159265358979;
    if (dynamics > 0.0f) {
      EXPECT_NEAR(to_db(mean / sine_mean), 0.0, 1.0);
    } else {
      EXPECT_LT(to_db(mean / sine_mean), -6.0);
    }
  }
}

float golden_law(const std::vector<std::vector<double>>& rows, float x) {
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i][0] != 0 || rows[i - 1][0] != 0 || rows[i][1] < x) continue;
    const double t = (x - rows[i - 1][1]) / (rows[i][1] - rows[i - 1][1]);
    return static_cast<float>(rows[i - 1][2] + t * (rows[i][2] - rows[i - 1][2]));
  }
  return std::numeric_limits<float>::quiet_NaN();
}

TEST(UlvoRackUnits, SquashGainLaw) {
  const auto rows = plenvor::test::golden_rows("ulvo_rack_squash.csv");
  size_t seen = 0;
  for (const auto& r : rows) {
    if (r[0] != 0) continue;
    EXPECT_NEAR(fx::Ott::law(static_cast<float>(r[1])), r[2], 1e-4) << r[1];
    ++seen;
  }
  EXPECT_GT(seen, 100u);
  const float points[][2] = {{-34, 0}, {-16, 0}, {-60, 15.6f}, {-70, 9}, {-90, 0}, {0, -12}};
  for (const auto& p : points) EXPECT_NEAR(fx::Ott::law(p[0]), p[1], 1e-4f) << p[0];
}

// A settled 600 Hz sine sits in the mid band alone: its gain is the law at the band envelope
// the meters report.
TEST(UlvoRackUnits, SquashChangesASettledSineByTheLawAtItsEnvelope) {
  const auto rows = plenvor::test::golden_rows("ulvo_rack_squash.csv");
  const float sr = 48000.0f;
  for (double amplitude : {0.0005, 0.003, 0.02, 0.1, 0.6}) {
    auto u = prepared<fx::OttUnit>(sr);
    Stereo s = plenvor::test::stereo(plenvor::test::sine(600.0, sr, 72000, amplitude));
    run_unit(u, {1.0f, 10.0f, 120.0f, 0.0f, 1.0f}, s, sr);
    std::array<float, 8> m{};
    u.meters(m);
    const double gain = to_db(tone_amplitude(last(s.left, 0.5, sr), 600.0, sr) / amplitude);
    EXPECT_NEAR(gain, golden_law(rows, m[1]), 0.5) << "amplitude " << amplitude << " envelope " << m[1];
    EXPECT_NEAR(m[4], golden_law(rows, m[1]), 1e-3);
  }
}

TEST(UlvoRackUnits, SquashAtAmountZeroSumsItsBandsFlat) {
  const auto rows = plenvor::test::golden_rows("ulvo_rack_squash.csv");
  const float sr = 48000.0f;
  size_t seen = 0;
  for (const auto& r : rows) {
    if (r[0] != 1) continue;
    auto u = prepared<fx::OttUnit>(sr);
    Stereo s = plenvor::test::stereo(plenvor::test::sine(r[1], sr, 72000, 0.5));
    run_unit(u, {0.0f, 10.0f, 120.0f, 0.0f, 1.0f}, s, sr);
    const double db = to_db(tone_amplitude(last(s.left, 1.0, sr), r[1], sr) / 0.5);
    EXPECT_NEAR(db, r[2], 0.02) << r[1] << " Hz";
    EXPECT_LT(std::fabs(db), 0.1) << r[1] << " Hz";
    ++seen;
  }
  EXPECT_GT(seen, 50u);
}

// However the host cuts its blocks, the squash gives the same output bit for bit, and the same
// envelopes and gains on its meters: a short run's padding reaches neither the output nor the
// state carried into the next run. Noise swelling from -60 dB to 0 dB and back engages both the
// lift and the cut, the attack and the release, in every band.
TEST(UlvoRackUnits, SquashIsTheSameAtAnyBlockSize) {
  const float sr = 48000.0f;
  const std::vector<float> rows = {1.0f, 2.0f, 60.0f, 3.0f, 0.7f};
  const size_t frames = 12000;
  Stereo input = plenvor::test::stereo(plenvor::test::pink_noise(5, frames, 1.0));
  const std::vector<float> other = plenvor::test::pink_noise(6, frames, 1.0);
  for (size_t k = 0; k < frames; ++k) {
    const float swell = std::pow(10.0f, -3.0f * std::fabs(1.0f - 2.0f * static_cast<float>(k) / frames));
    input.left[k] *= swell;
    input.right[k] = other[k] * swell;
  }
  const auto render = [&](size_t block) {
    auto u = prepared<fx::OttUnit>(sr);
    Stereo s = input;
    run_unit(u, rows, s, sr, block);
    std::array<float, 8> meters{};
    u.meters(meters);
    return std::make_pair(s, meters);
  };
  const auto [expected, expected_meters] = render(64);
  for (size_t block : {size_t{1}, size_t{3}, size_t{7}, size_t{13}, size_t{40}, size_t{100}}) {
    const auto [s, meters] = render(block);
    EXPECT_EQ(s.left, expected.left) << "block " << block;
    EXPECT_EQ(s.right, expected.right) << "block " << block;
    EXPECT_EQ(meters, expected_meters) << "block " << block;
  }
}

TEST(UlvoRackUnits, ShifterMovesEveryPartialAndLeavesTheImageAsFarDownAsItsChainsPredict) {
  const auto image_rows = plenvor::test::golden_rows("ulvo_rack_shifter.csv");
  ASSERT_EQ(image_rows.size(), 4u);
  struct Case {
    double in_hz;
    float shift, spread;
    bool right;
    double wanted, image;
    size_t row;
  };
  const Case cases[] = {
      {1000, 20, 0, false, 1020, 980, 0},
      {1000, -20, 0, false, 980, 1020, 1},
      {1000, 20, 1, true, 980, 1020, 1},  // spread 1 turns the right channel's shift around
      {5000, 300, 0, false, 5300, 4700, 2},
  };
  const float sr = 48000.0f;
  for (const Case& c : cases) {
    auto u = prepared<fx::Shifter>(sr);
    Stereo s = plenvor::test::stereo(plenvor::test::sine(c.in_hz, sr, 48000, 0.5));
    run_unit(u, {c.shift, 0.0f, 0.0f, c.spread, 1.0f}, s, sr);
    const auto out = last(c.right ? s.right : s.left, 0.5, sr);
    const double wanted = to_db(tone_amplitude(out, c.wanted, sr) / 0.5);
    const double image = to_db(tone_amplitude(out, c.image, sr) / 0.5) - wanted;
    const double left_over = to_db(tone_amplitude(out, c.in_hz, sr) / 0.5);
    EXPECT_NEAR(wanted, 0.0, 0.1) << c.in_hz << " + " << c.shift;
    EXPECT_LT(image, -30.0);
    EXPECT_NEAR(image, image_rows[c.row][2], 1.5) << c.in_hz << " + " << c.shift;
    EXPECT_LT(left_over, -60.0);
  }
}

TEST(UlvoRackUnits, ShifterRingModeAtZeroHertzIsSilent) {
  const float sr = 48000.0f;
  auto u = prepared<fx::Shifter>(sr);
  Stereo s = plenvor::test::stereo(plenvor::test::pink_noise(5, 4800, 0.9));
  run_unit(u, {0.0f, 1.0f, 0.9f, 0.0f, 1.0f}, s, sr);
  EXPECT_EQ(*std::max_element(s.left.begin(), s.left.end()), 0.0f);
  EXPECT_EQ(*std::min_element(s.right.begin(), s.right.end()), 0.0f);
}

TEST(UlvoRackUnits, ChorusWithoutDepthIsAPlainDelay) {
  const float sr = 48000.0f;
  auto u = prepared<fx::ModDelay>(sr, size_t{2});
  const auto in = plenvor::test::pink_noise(9, 4800, 0.5);
  Stereo s = plenvor::test::stereo(in);
  run_unit(u, {0.6f, 0.0f, 12.0f, 0.0f, 1.0f}, s, sr);
  for (size_t k = 576; k < in.size(); k += 7) ASSERT_NEAR(s.left[k], in[k - 576], 1e-6f) << k;
}

// Held still (depth 0), the phaser is half the input plus half of it through its all-passes:
// notches where the chain turns the phase by an odd multiple of 180 degrees.
TEST(UlvoRackUnits, StillPhaserMatchesItsAllPassChain) {
  const auto rows = plenvor::test::golden_rows("ulvo_rack_phaser.csv");
  ASSERT_EQ(rows.size(), 27u);
  const float sr = 48000.0f;
  for (const auto& r : rows) {
    auto u = prepared<fx::Phaser>(sr);
    Stereo s = plenvor::test::stereo(plenvor::test::sine(r[1], sr, 24000, 0.5));
    run_unit(u, {0.4f, 0.0f, 900.0f, 0.0f, 1.0f, static_cast<float>(r[0])}, s, sr);
    const double db = to_db(tone_amplitude(last(s.right, 0.25, sr), r[1], sr) / 0.5);
    if (r[2] > -40.0) {
      EXPECT_NEAR(db, r[2], 0.05) << r[0] << " stages, " << r[1] << " Hz";
    } else {
      EXPECT_LT(db, -40.0) << r[0] << " stages, " << r[1] << " Hz";
    }
  }
}

// Without movement (amount 0) the dimension's taps sit at 6, 10, 14 and 18 ms, weighted
// 1, -0.6, 1, -0.6 on the left and -0.6, 1, -0.6, 1 on the right.
TEST(UlvoRackUnits, StillDimensionAddsItsFourTaps) {
  const float sr = 48000.0f;
  auto u = prepared<fx::Dimension>(sr);
  const auto in = plenvor::test::pink_noise(17, 4800, 0.5);
  Stereo s = plenvor::test::stereo(in);
  const float mix = 0.6f;
  run_unit(u, {0.0f, 0.35f, mix}, s, sr);
  const size_t taps[4] = {288, 480, 672, 864};
  const float left_w[4] = {1.0f, -0.6f, 1.0f, -0.6f}, right_w[4] = {-0.6f, 1.0f, -0.6f, 1.0f};
  for (size_t k = 864; k < in.size(); k += 5) {
    float wl = 0.0f, wr = 0.0f;
    for (size_t t = 0; t < 4; ++t) {
      wl += left_w[t] * in[k - taps[t]];
      wr += right_w[t] * in[k - taps[t]];
    }
    ASSERT_NEAR(s.left[k], in[k] + mix * 0.5f * wl, 1e-5f) << k;
    ASSERT_NEAR(s.right[k], in[k] + mix * 0.5f * wr, 1e-5f) << k;
  }
}

TEST(UlvoRackUnits, EqAtZeroGainPassesTheSignal) {
  const float sr = 48000.0f;
  auto u = prepared<fx::Eq3>(sr);
  const auto in = plenvor::test::pink_noise(11, 4800, 0.5);
  Stereo s = plenvor::test::stereo(in);
  run_unit(u, {120.0f, 0.0f, 1000.0f, 0.0f, 0.8f, 7000.0f, 0.0f}, s, sr);
  for (size_t k = 0; k < in.size(); ++k) ASSERT_NEAR(s.left[k], in[k], 1e-5f) << k;
}

// A unit's rows at a corner of the synthesizer's ranges (0 minimum, 1 maximum, 2 defaults).
std::vector<float> corner_rows(size_t unit, int corner) {
  std::vector<float> rows;
  for (size_t i = 0; i < fx::row_count(unit); ++i) {
    const ParamSpec& p = ULVO_PARAMS[FX_FIRST + fx::row_first(unit) + i];
    rows.push_back(static_cast<float>(corner == 0 ? p.min : corner == 1 ? p.max : p.def));
  }
  return rows;
}

// Loud noise with an infinity and a NaN at 0.05 s: finite output from 0.1 s on, no allocation.
void expect_hostile_safe(fx::Unit& u, const std::vector<float>& rows, float sr, size_t block, const char* what) {
  const size_t frames = static_cast<size_t>(0.3f * sr);
  Stereo s = plenvor::test::stereo(plenvor::test::pink_noise(13, frames, 4.0));
  s.left[static_cast<size_t>(0.05f * sr)] = std::numeric_limits<float>::infinity();
  s.right[static_cast<size_t>(0.05f * sr) + 1] = std::numeric_limits<float>::quiet_NaN();
  u.prepare(sr, 4096);
  u.reset();
  u.configure(rows);
  EXPECT_NO_ALLOC(run_unit(u, rows, s, sr, block)) << what;
  const size_t from = static_cast<size_t>(0.1f * sr);
  EXPECT_TRUE(plenvor::test::all_finite(std::span<const float>(s.left).subspan(from))) << what;
  EXPECT_TRUE(plenvor::test::all_finite(std::span<const float>(s.right).subspan(from))) << what;
}

TEST(UlvoRackUnits, HostileBlocksRatesAndCornersGiveFiniteOutputWithoutAllocating) {
  const size_t units[] = {fx::DIST, fx::FILTER, fx::CHORUS, fx::PHASER, fx::FLANGER,
                          fx::EQ,   fx::COMP,   fx::DIMENSION, fx::SHIFTER};
  const std::vector<float> ott_corners[] = {{0.0f, 0.1f, 10.0f, -12.0f, 0.0f}, {1.0f, 200.0f, 2000.0f, 24.0f, 1.0f}};
  for (float sr : {44100.0f, 96000.0f, 192000.0f}) {
    for (size_t block : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4096}}) {
      for (int corner = 0; corner < 3; ++corner) {
        const std::string where = std::to_string(sr) + " Hz, block " + std::to_string(block) + ", corner " +
                                  std::to_string(corner);
        for (size_t unit : units) {
          auto u = fx::make_unit(unit);
          auto rows = corner_rows(unit, corner);
          if (unit == fx::COMP) rows[0] = static_cast<float>(corner & 1);  // both engines
          expect_hostile_safe(*u, rows, sr, block, (where + ", unit " + std::to_string(unit)).c_str());
        }
        fx::OttUnit ott;
        expect_hostile_safe(ott, ott_corners[corner & 1], sr, block, (where + ", squash").c_str());
      }
    }
  }
}

}  // namespace
