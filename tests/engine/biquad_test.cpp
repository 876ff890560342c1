/*
 * Checks the biquad section on its own and four abreast in lanes. Golden rows are designed into
 * sections, whose response is computed from the coefficients and whose output is compared sample
 * by sample with reference output. The rest compares sections with one another, mostly by exact
 * equality: clamped designs against designs at the limit, lanes against scalars, recovered state
 * against cleared state. A section carries s1 and s2 from tick to tick, so compared sections need
 * the same inputs in the same order.
 */
#include "dsp/biquad.h"

#include "dsp/biquad_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "support/golden.h"

namespace {

using plenvor::dsp::Biquad;
using plenvor::dsp::FilterKind;
using plenvor::test::golden_rows;

// Magnitude in dB of a designed section at f, evaluated in double from its float coefficients.
double magnitude_db(const Biquad& s, double fs, double f) {
  // z1 is one sample of delay at f, a unit vector turned by -2 pi f / fs; at a quarter of the rate
  // it is -i. The leading 1 of the denominator stands for a0, by which the stored coefficients are
  // already divided.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
  const std::complex<double> z2 = z1 * z1;
  auto num = double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2;
  auto den = 1.0 + double(s.a1) * z1 + double(s.a2) * z2;
  return 20.0 * std::log10(std::abs(num / den));
}

// A golden row starts with kind, rate, frequency, Q and gain in dB; response points or output
// samples follow from column 5.
Biquad designed(const std::vector<double>& row) {
  Biquad s;
  s.set(static_cast<FilterKind>(row[0]), float(row[1]), float(row[2]), float(row[3]), float(row[4]));
  return s;
}

bool same_coefficients(const Biquad& a, const Biquad& b) {
  return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// 32-bit coefficients place poles near z = 1 only coarsely: below w0 = 0.025 rad (about 190 Hz at
// 48 kHz, 380 Hz at 96 kHz) the response drifts from the float64 design by up to about 0.1 dB at 100 Hz.
double tolerance_db(double fs, double f0) { return 2.0 * M_PI * f0 / fs >= 0.025 ? 0.01 : 0.15; }

TEST(Biquad, MagnitudeMatchesTheCookbookOracle) {
  auto rows = golden_rows("biquad_response.csv");
  ASSERT_EQ(rows.size(), 324u);
  for (const auto& row : rows) {
    Biquad s = designed(row);
    // At 48 kHz a 100 Hz section has a w0 of about 0.013 rad and gets 0.15 dB; one at 1 kHz, 0.13
    // rad, gets 0.01 dB.
    const double tol = tolerance_db(row[1], row[2]);
    for (size_t i = 5; i + 1 < row.size(); i += 2) {
      if (row[i + 1] < -60.0) continue;  // deep stop band: float rounding dominates
      EXPECT_NEAR(magnitude_db(s, row[1], row[i]), row[i + 1], tol)
          << "kind " << row[0] << " fs " << row[1] << " f0 " << row[2] << " q " << row[3] << " gain "
          << row[4] << " at " << row[i] << " Hz";
    }
  }
}

TEST(Biquad, TimeDomainMatchesLfilter) {
  auto rows = golden_rows("biquad_lfilter.csv");
  ASSERT_EQ(rows.size(), 13u);
  const auto& input = rows[0];
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto& row = rows[r];
    ASSERT_EQ(row.size(), 5 + input.size());
    Biquad s = designed(row);
    double worst = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
      worst = std::max(worst, std::abs(double(s.tick(float(input[i]))) - row[5 + i]));
    EXPECT_LE(worst, 2e-5) << "row " << r;
  }
}

TEST(Biquad, DesignClampsFrequencyAndQ) {
  auto design = [](float f, float q) {
    Biquad s;
    s.set(FilterKind::Peak, 48000.0f, f, q, 6.0f);
    return s;
  };
  // 5 Hz is raised to 10 Hz, and 30 kHz lowered to 23520 Hz, which is 0.49 of the rate. The 23 kHz
  // design has to differ, or the ceiling would set in too early.
  EXPECT_TRUE(same_coefficients(design(5.0f, 1.0f), design(10.0f, 1.0f)));
  EXPECT_TRUE(same_coefficients(design(30000.0f, 1.0f), design(23520.0f, 1.0f)));
  EXPECT_FALSE(same_coefficients(design(23000.0f, 1.0f), design(23520.0f, 1.0f)));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN fails every ordered comparison, so a plain q < 0.05 test would let it through; it has to
  // end at the floor like zero and negative values.
  for (float q : {0.0f, -1.0f, nan})
    EXPECT_TRUE(same_coefficients(design(1000.0f, q), design(1000.0f, 0.05f))) << q;
  EXPECT_FALSE(same_coefficients(design(1000.0f, 0.06f), design(1000.0f, 0.05f)));
}

TEST(Biquad, FlatPeakAndKindsAboveFiveAreBandPass) {
  Biquad flat;
  // At 0 dB a peak's numerator and denominator are the same polynomial, so the section passes its
  // input, and b0 is exactly 1 after division by a0.
  flat.set(FilterKind::Peak, 44100.0f, 3000.0f, 2.0f, 0.0f);
  EXPECT_EQ(flat.b0, 1.0f);
  EXPECT_EQ(flat.b1, flat.a1);
  EXPECT_EQ(flat.b2, flat.a2);
  Biquad bp, six, big;
  bp.set(FilterKind::BandPass, 48000.0f, 2000.0f, 3.0f, 0.0f);
  six.set(static_cast<FilterKind>(6), 48000.0f, 2000.0f, 3.0f, 0.0f);
  big.set(static_cast<FilterKind>(255), 48000.0f, 2000.0f, 3.0f, 0.0f);
  EXPECT_TRUE(same_coefficients(six, bp));
  EXPECT_TRUE(same_coefficients(big, bp));
  EXPECT_NEAR(magnitude_db(bp, 48000.0, 2000.0), 0.0, 1e-4);  // 0 dB at the centre
}

TEST(Biquad, NewSectionPassesAndZeroSectionIsSilent) {
  Biquad pass;
  Biquad zero{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (float x : {0.5f, -1.0f, 3.25f, 1e-3f}) {
    EXPECT_EQ(pass.tick(x), x);
    EXPECT_EQ(zero.tick(x), 0.0f);
  }
}

TEST(Biquad, RedesignKeepsStateAndResetClearsIt) {
  Biquad s;
  s.set(FilterKind::LowPass, 48000.0f, 500.0f, 0.7071f, 0.0f);
  // A steady input fills the state, so the redesign below has something to lose.
  for (int i = 0; i < 64; ++i) s.tick(1.0f);
  const float s1 = s.s1, s2 = s.s2;
  ASSERT_NE(s1, 0.0f);
  s.set(FilterKind::HighShelf, 48000.0f, 2000.0f, 0.7f, 3.0f);
  EXPECT_EQ(s.s1, s1);
  EXPECT_EQ(s.s2, s2);

  Biquad fresh;
  fresh.set(FilterKind::HighShelf, 48000.0f, 2000.0f, 0.7f, 3.0f);
  s.reset();
  EXPECT_EQ(s.s1, 0.0f);
  EXPECT_EQ(s.s2, 0.0f);
  EXPECT_TRUE(same_coefficients(s, fresh));
  for (float x : {1.0f, 0.0f, -0.5f, 0.25f}) EXPECT_EQ(s.tick(x), fresh.tick(x));
}

// Four sections run side by side give bit for bit what four separate sections give, through
// redesigns and resets.
TEST(BiquadLanes, EachLaneIsTheScalarSection) {
  using plenvor::dsp::BiquadLanes;
  using plenvor::dsp::Lanes;
  Biquad scalar[4];
  BiquadLanes lanes;
  // Each lane gets its own kind and frequency, so swapped lanes show up: round 0 gives kinds 0 to
  // 3 at 300 to 1200 Hz, round 1 gives kinds 1 to 4 at 600 to 1500 Hz over running state.
  auto design = [&](int round) {
    for (int l = 0; l < 4; ++l) {
      scalar[l].set(static_cast<FilterKind>((l + round) % 6), 48000.0f, 300.0f * float(l + 1 + round), 0.8f,
                    4.0f);
      lanes.set_lane(l, scalar[l]);
    }
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int round = 0; round < 3; ++round) {
    if (round < 2) design(round);
    // Round 2 keeps round 1's design and clears only the state.
    if (round == 2) {
      lanes.reset();
      for (auto& s : scalar) s.reset();
    }
    for (int i = 0; i < 500; ++i) {
      const Lanes x = {u(rng), u(rng), u(rng), u(rng)};
      const Lanes y = lanes.tick(x);
      for (int l = 0; l < 4; ++l) ASSERT_EQ(y[l], scalar[l].tick(x[l])) << "round " << round << " lane " << l;
    }
  }
  BiquadLanes fresh;  // a new set passes its input, as a new section does
  const Lanes x = {0.5f, -0.25f, 1.0f, 3.0f};
  for (int l = 0; l < 4; ++l) EXPECT_EQ(fresh.tick(x)[l], x[l]);
}

// After a NaN or an infinity a section's state is no longer finite and would stay so; recover clears such a
// state, and only such a state: the section, and in lanes every other lane, runs on untouched.
TEST(Biquad, RecoverClearsOnlyStateThatIsNotFinite) {
  using plenvor::dsp::BiquadLanes;
  using plenvor::dsp::Lanes;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    Biquad healthy, faulty;
    for (Biquad* s : {&healthy, &faulty}) s->set(FilterKind::LowPass, 48000.0f, 500.0f, 0.7071f, 0.0f);
    for (int i = 0; i < 32; ++i) healthy.tick(0.5f), faulty.tick(0.5f);
    const Biquad before = healthy;
    healthy.recover();
    EXPECT_EQ(healthy.s1, before.s1);
    EXPECT_EQ(healthy.s2, before.s2);
    faulty.tick(bad);
    ASSERT_FALSE(std::isfinite(faulty.s1) && std::isfinite(faulty.s2)) << bad;
    faulty.recover();
    // The copy keeps the coefficients and drops the state, so equal output means that recover left
    // both state values at zero.
    Biquad fresh = faulty;
    fresh.reset();
    for (float x : {0.25f, -0.5f, 1.0f}) EXPECT_EQ(faulty.tick(x), fresh.tick(x)) << bad;

    BiquadLanes lanes, reference;
    Biquad design;
    design.set(FilterKind::HighPass, 48000.0f, 900.0f, 0.7071f, 0.0f);
    for (int l = 0; l < 4; ++l) lanes.set_lane(l, design), reference.set_lane(l, design);
    for (int i = 0; i < 32; ++i)
      lanes.tick(Lanes{0.5f, -0.5f, 0.25f, 1.0f}), reference.tick(Lanes{0.5f, -0.5f, 0.25f, 1.0f});
    // Lane 1 alone takes the bad value, and the reference takes 0 there; the other lanes see the
    // same input in both sets, so their states must match exactly.
    lanes.tick(Lanes{0.5f, bad, 0.25f, 1.0f});
    reference.tick(Lanes{0.5f, 0.0f, 0.25f, 1.0f});
    lanes.recover();
    EXPECT_EQ(lanes.s1[1], 0.0f);
    EXPECT_EQ(lanes.s2[1], 0.0f);
    for (int l : {0, 2, 3}) {
      EXPECT_EQ(lanes.s1[l], reference.s1[l]) << bad << " lane " << l;
      EXPECT_EQ(lanes.s2[l], reference.s2[l]) << bad << " lane " << l;
    }
  }
}

}  // namespace
