// The EQ's float frames to working pairs and back, eight frames a step, against the plain
// per-frame conversions, on lengths around the step and on edge values.
#include "dsp/eq/frames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace plenvor::dsp::eq;

// Converts separate left and right float buffers to pairs of doubles and back with a gain, and
// compares each result bit for bit with the plain scalar conversion. The pairs made by to_pairs
// feed from_pairs, so an error in the first step stops the test before the second.
TEST(EqFrames, PairsCarryEveryFrameThereAndBackAsThePlainConversionsDo) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> level(-2.0f, 2.0f);
  const auto bits32 = [](float x) { return std::bit_cast<uint32_t>(x); };
  const auto bits64 = [](double x) { return std::bit_cast<uint64_t>(x); };
  // -0.0f only shows in a bit comparison, and 1e-42f is subnormal, so flushing to zero would lose
  // it.
  const float edges[] = {-0.0f, FLT_MAX, FLT_MIN, 1e-42f, -1e30f, 3.0e-8f, -FLT_MAX, 1.0f};
  for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 255, 256}) {
    std::vector<float> left(n), right(n);
    for (size_t k = 0; k < n; ++k) left[k] = level(rng), right[k] = level(rng) * 1e-3f;
    for (size_t k = 0; k < n && k < std::size(edges); ++k) left[k] = edges[k], right[n - 1 - k] = -edges[k];

    // The extra element is a guard: a step that runs past n would overwrite its 5.0.
    std::vector<Pair> pairs(n + 1, Pair{5.0, 5.0});
    to_pairs(left.data(), right.data(), pairs.data(), n);
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(bits64(pairs[k][0]), bits64(double{left[k]})) << n << " frames, frame " << k;
      ASSERT_EQ(bits64(pairs[k][1]), bits64(double{right[k]})) << n << " frames, frame " << k;
    }
    EXPECT_EQ(pairs[n][0], 5.0) << "nothing written past the last frame";

    for (double gain : {1.0, 0.5, 1.0 / 3.0, 7.25}) {
      std::vector<float> l(n + 1, 9.0f), r(n + 1, 9.0f);
      from_pairs(pairs.data(), gain, l.data(), r.data(), n);
      for (size_t k = 0; k < n; ++k) {
        // The product is taken in double and rounded to float once.
        ASSERT_EQ(bits32(l[k]), bits32(static_cast<float>(gain * double{left[k]}))) << n << " frames, gain " << gain;
        ASSERT_EQ(bits32(r[k]), bits32(static_cast<float>(gain * double{right[k]}))) << n << " frames, gain " << gain;
      }
      EXPECT_EQ(l[n], 9.0f);
      EXPECT_EQ(r[n], 9.0f);
    }
  }
}

}  // namespace
