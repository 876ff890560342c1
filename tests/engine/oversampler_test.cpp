/*
 * Checks the filters that run audio at two to four times its rate and back down again. The early
 * tests read the section coefficients directly and compare their response and Q values with golden
 * tables. The middle ones pass samples through up and down and look at the factor limits, the kept
 * or cleared section state, and how constant and silent input settle. The last test treats that
 * sample-by-sample path as the reference for the block kernels. In all of them set comes before
 * filtering, and up takes the position within the frame as its second argument.
 */
#include "dsp/color/oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "dsp/crossover.h"

#include "support/golden.h"

namespace {

using plenvor::dsp::color::Oversampler;
using plenvor::test::golden_rows;

// Multiplies the sections' transfer functions at one point of the unit circle. The rate must be
// the oversampled one, since the sections run there. The leading denominator coefficient is taken
// as 1, and a1 and a2 are added, so flipping their sign convention in the sections would break
// this formula.
double cascade_db(const Oversampler& o, double rate, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate), z2 = z1 * z1;
  std::complex<double> h = 1.0;
  for (const auto& s : o.up_sections)
    h *= (double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2) /
         (1.0 + double(s.a1) * z1 + double(s.a2) * z2);
  return 20.0 * std::log10(std::abs(h));
}

TEST(Oversampler, FiltersMatchScipysTwelfthOrderButterworth) {
  const auto rows = golden_rows("oversampler_response.csv");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const double rate = row[0], cutoff = row[1], f = row[2], want = row[3];
    // A row names only the oversampled rate, so each factor is tried to recover the base rate. For
    // 192000 Hz, factor 2 gives 96000, factor 3 gives 64000 and is skipped, and factor 4 gives
    // 48000; the cutoff check below then picks between the two left.
    for (uint64_t factor = 2; factor <= 4; ++factor) {
      const double base = rate / double(factor);
      if (base != 44100.0 && base != 48000.0 && base != 96000.0) continue;
      // The cutoff is 0.45 of the base rate, capped at 22000 Hz: 48000 gives 21600, while 96000
      // would give 43200 and is held at 22000.
      if (std::min(0.45 * base, 22000.0) != cutoff) continue;
      Oversampler o;
      o.set(factor, float(base));
      if (want < -80.0) continue;  // deep stop band: float coefficients dominate
      EXPECT_NEAR(cascade_db(o, rate, f), want, 0.05) << base << " x" << factor << " at " << f << " Hz";
    }
  }
}

TEST(Oversampler, PoleQualitiesAreTheButterworthPrototypes) {
  const auto rows = golden_rows("butterworth12_q.csv");
  ASSERT_EQ(rows.size(), 6u);
  // Recover each section's Q from its low-pass coefficients: alpha = sin(w0) / (2 Q).
  Oversampler o;
  o.set(4, 48000.0f);
  // The cutoff 21600 is 0.45 * 48000 and the rate 192000 is 4 * 48000, so both numbers must move
  // together with the set call above.
  const double w0 = 2.0 * M_PI * 21600.0 / 192000.0;
  for (size_t k = 0; k < 6; ++k) {
    const auto& s = o.up_sections[k];
    // a2 = (1 - alpha) / (1 + alpha)  =>  alpha = (1 - a2) / (1 + a2)
    const double alpha = (1.0 - double(s.a2)) / (1.0 + double(s.a2));
    // Row k is compared with section k, so the order of the sections is checked as well as their
    // values.
    EXPECT_NEAR(std::sin(w0) / (2.0 * alpha), rows[k][0], 1e-4 * rows[k][0]) << "section " << k;
  }
}

TEST(Oversampler, FactorAndRateRules) {
  struct Case {
    uint64_t factor;
    float rate;
    uint64_t want_factor;
  };
  // Factors 0 and 1 both mean no oversampling, 9 is held at the maximum of 4, and 3 is kept as it
  // is.
  for (const Case c :
       {Case{0, 48000.0f, 1}, Case{1, 48000.0f, 1}, Case{9, 48000.0f, 4}, Case{3, 44100.0f, 3}}) {
    Oversampler o;
    o.set(c.factor, c.rate);
    EXPECT_EQ(o.factor, c.want_factor) << c.factor;
    if (c.want_factor < 2) {
      EXPECT_EQ(o.up(0.3f, 0), 0.3f);
      EXPECT_EQ(o.down(-0.7f), -0.7f);
    }
  }
  // A fresh oversampler passes samples through.
  Oversampler fresh;
  EXPECT_EQ(fresh.up(0.25f, 1), 0.25f);
}

TEST(Oversampler, SameSettingsKeepTheStateAndNewOnesClearIt) {
  Oversampler o;
  o.set(2, 48000.0f);
  for (int i = 0; i < 10; ++i) o.down(o.up(1.0f, i % 2));
  const float s1 = o.up_sections[0].s1;
  // Without this the next comparison would prove nothing, because a cleared state of 0 would equal
  // a state that was 0 anyway.
  ASSERT_NE(s1, 0.0f);
  o.set(2, 48000.0f);
  EXPECT_EQ(o.up_sections[0].s1, s1);
  // A new base rate moves the cutoff from 21600 to 19845 Hz, and both cascades restart from zero;
  // one value near each end of the up-down chain is sampled.
  o.set(2, 44100.0f);
  EXPECT_EQ(o.up_sections[0].s1, 0.0f);
  EXPECT_EQ(o.down_sections[5].s2, 0.0f);
}

TEST(Oversampler, DcSettlesToUnityAndSilenceStaysNormal) {
  for (uint64_t factor : {2u, 3u, 4u}) {
    Oversampler o;
    o.set(factor, 48000.0f);
    float out = 0.0f;
    for (int i = 0; i < 4000; ++i)
      for (uint64_t k = 0; k < factor; ++k) {
        const float d = o.down(o.up(1.0f, k));
        // Only the first of each frame's outputs is kept, which is the step back to the base rate.
        if (k == 0) out = d;
      }
    EXPECT_NEAR(out, 1.0f, 1e-4f) << factor;
    Oversampler quiet;
    quiet.set(factor, 48000.0f);
    for (int i = 0; i < 20000; ++i) {
      const float d = quiet.down(quiet.up(0.0f, i % factor));
      // The limit here is the smallest positive normal float, so any subnormal output fails.
      ASSERT_TRUE(d == 0.0f || std::fabs(d) >= std::numeric_limits<float>::min()) << i;
    }
  }
}

// The block runs give the serial cascades' output (the plain body bit for bit, the fused one within
// the rounding of its fused multiply-adds), over runs of every length from one frame up, the
// filters' state carried from run to run.
TEST(OversamplerRuns, BlockRunsAreTheSerialCascades) {
  namespace kernels = plenvor::dsp::kernels;
  using plenvor::dsp::BiquadLanes;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  constexpr size_t N = 700;
  std::vector<float> l(N), r(N);
  for (size_t k = 0; k < N; ++k) l[k] = noise(rng), r[k] = noise(rng);
  for (uint64_t factor : {2u, 3u, 4u}) {
    Oversampler left, right;
    left.set(factor, 48000.0f);
    right.set(factor, 48000.0f);
    std::vector<float> up_l(N * factor), up_r(N * factor), down_l(N), down_r(N);
    // k counts frames and i counts oversampled samples, so i equals k * factor + j throughout.
    for (size_t k = 0, i = 0; k < N; ++k) {
      for (uint64_t j = 0; j < factor; ++j, ++i) {
        up_l[i] = left.up(l[k], j);
        up_r[i] = right.up(r[k], j);
        // The down cascade is fed the up cascade's output, mirrored between the channels.
        const float dl = left.down(up_r[i]), dr = right.down(up_l[i]);
        if (j == 0) down_l[k] = dl, down_r[k] = dr;
      }
    }
    for (bool fused : {false, true}) {
      if (fused && !kernels::fused_available) continue;
      BiquadLanes up[Oversampler::SECTIONS], down[Oversampler::SECTIONS], both[Oversampler::SECTIONS];
      for (int lane = 0; lane < 2; ++lane)
        for (int s = 0; s < Oversampler::SECTIONS; ++s) {
          // Left's sections can fill both lanes because left and right were set alike and share
          // their coefficients.
          up[s].set_lane(lane, left.up_sections[s]);
          down[s].set_lane(lane, left.down_sections[s]);
          both[s].set_lane(lane, lane == 0 ? left.up_sections[s] : left.down_sections[s]);
        }
      std::vector<float> got_up_l(N * factor), got_up_r(N * factor), got_l(N), got_r(N);
      // One channel's up cascade (lane 0) beside its down cascade (lane 1) rounds as the pair's left.
      std::vector<float> one_up(N * factor), one_down(N);
      // The run length walks 1, 6, 31, 22, 44, 20 and so on, staying within 1 to 67. The position
      // advances by the old length before the new one is computed, and len trims the last run to
      // what remains.
      for (size_t at = 0, m = 1; at < N; at += m, m = m * 5 % 67 + 1) {
        const size_t len = std::min(m, N - at), sub = at * factor;
        auto up_run = fused ? kernels::upsample_run_fused : kernels::upsample_run_plain;
        auto down_run = fused ? kernels::downsample_run_fused : kernels::downsample_run_plain;
        auto up_down_run = fused ? kernels::up_down_run_fused : kernels::up_down_run_plain;
        up_run(up, factor, l.data() + at, r.data() + at, len, got_up_l.data() + sub, got_up_r.data() + sub);
        // The down run counts its length in oversampled samples, the up run in frames.
        down_run(down, factor, up_r.data() + sub, up_l.data() + sub, len * factor, got_l.data() + at,
                 got_r.data() + at);
        up_down_run(both, factor, l.data() + at, one_up.data() + sub, up_r.data() + sub, one_down.data() + at, len);
      }
      EXPECT_EQ(one_up, got_up_l) << "factor " << factor << (fused ? " fused" : " plain");
      EXPECT_EQ(one_down, got_l) << "factor " << factor << (fused ? " fused" : " plain");
      const float tolerance = fused ? 2e-5f : 0.0f;
      float worst = 0.0f;
      for (size_t i = 0; i < N * factor; ++i)
        worst = std::max({worst, std::fabs(got_up_l[i] - up_l[i]), std::fabs(got_up_r[i] - up_r[i])});
      for (size_t k = 0; k < N; ++k)
        worst = std::max({worst, std::fabs(got_l[k] - down_l[k]), std::fabs(got_r[k] - down_r[k])});
      EXPECT_LE(worst, tolerance) << "factor " << factor << (fused ? " fused" : " plain");
    }
  }
}

}  // namespace
