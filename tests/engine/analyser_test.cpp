// The editor's spectrum analyser on a tap's audio ring.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/analyser.h"
#include "dsp/tap.h"

namespace {

using plenvor::dsp::Spectrum;
using plenvor::dsp::TapRing;

TEST(Spectrum, SizeIsThePowerOfTwoAtOrAbove) {
  struct Case {
    size_t n, size;
  };
  for (auto c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{5000, 8192}, Case{8192, 8192}}) {
    Spectrum s(c.n);
    EXPECT_EQ(s.size(), c.size) << c.n;
    EXPECT_EQ(s.db().size(), c.size / 2) << c.n;
  }
}

TEST(Spectrum, EmptyRingReadsTheFloor) {
  Spectrum s(8192);
  TapRing ring(8192);
  s.run(ring);
  for (float v : s.db()) ASSERT_EQ(v, -140.0f);
  for (float v : s.power()) ASSERT_FLOAT_EQ(v, 1e-14f);
}

// A full-scale sine exactly on a bin reads 0 dB there; the periodic Hann window puts half the
// amplitude (-6.02 dB) into each neighbour and nothing further out.
TEST(Spectrum, SineOnABinReadsZeroDecibels) {
  for (size_t bin : {16, 100, 1000}) {
    Spectrum s(8192);
    TapRing ring(8192);
    for (size_t i = 0; i < 8192 + 300; ++i)  // wrapped: only the newest 8192 count
      ring.write(static_cast<float>(std::sin(2.0 * M_PI * double(bin) * double(i) / 8192.0)));
    s.run(ring);
    EXPECT_NEAR(s.db()[bin], 0.0, 0.01) << bin;
    EXPECT_NEAR(s.db()[bin - 1], -6.02, 0.02) << bin;
    EXPECT_NEAR(s.db()[bin + 1], -6.02, 0.02) << bin;
    EXPECT_LT(s.db()[bin + 3], -100.0f) << bin;
    EXPECT_LT(s.db()[bin / 2], -100.0f) << bin;
    // The powers are the same levels as ratios: 1 on the bin, a quarter beside it.
    EXPECT_NEAR(s.power()[bin], 1.0, 0.003) << bin;
    EXPECT_NEAR(s.power()[bin + 1], 0.25, 0.001) << bin;
    EXPECT_LT(s.power()[bin + 3], 1e-10f) << bin;
  }
}

// A ring smaller than the analysis: the older places count as zeros. Four samples of a constant 1
// in front of 4 zeros, windowed by the 8-point Hann: 0.5 x (1 + 0.5 + 0 + 0.5 ... ) at DC.
TEST(Spectrum, ShortRingIsPaddedWithZerosInFront) {
  Spectrum s(8);
  TapRing ring(4);
  for (int i = 0; i < 4; ++i) ring.write(1.0f);
  s.run(ring);
  // Window at 4..7: 1, 0.8536, 0.5, 0.1464; their sum 2.5 times 4/8 is 1.25 at DC.
  EXPECT_NEAR(s.db()[0], 20.0 * std::log10(1.25), 1e-4);
  // Bin 1: |sum w[i] e^(-2 pi i j / 8)| over j = 4..7.
  double re = 0, im = 0;
  for (int j = 4; j < 8; ++j) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * j / 8.0);
    re += w * std::cos(2.0 * M_PI * j / 8.0);
    im -= w * std::sin(2.0 * M_PI * j / 8.0);
  }
  EXPECT_NEAR(s.db()[1], 20.0 * std::log10(0.5 * std::hypot(re, im)), 1e-4);
}

}  // namespace
