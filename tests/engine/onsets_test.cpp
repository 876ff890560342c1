// The magnitude transform and onset finding on synthetic clicks and steps, whose true positions
// are known.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "analysis/onsets.h"
#include "analysis/stft.h"
#include "support/signal.h"

namespace plenvor::analysis {
namespace {

// The onsets at a rate the analysis accepts.
std::vector<size_t> found_in(std::span<const float> x, float rate, float sensitivity) {
  auto found = onsets(x, rate, sensitivity);
  EXPECT_TRUE(found) << found.error().message;
  return found ? *found : std::vector<size_t>{};
}

// Rates no recording has are refused with a message, before any size is derived from them.
TEST(Onsets, RefuseRatesNoRecordingHas) {
  const std::vector<float> x(8192, 0.25f);
  for (float rate : {0.0f, -1.0f, 3e38f, 2e6f, std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN()}) {
    const auto found = onsets(x, rate, 1.0f);
    ASSERT_FALSE(found) << rate;
    EXPECT_NE(found.error().message.find("sample rate"), std::string::npos) << found.error().message;
  }
  EXPECT_TRUE(onsets(x, 1e6f, 1.0f));
}

TEST(Stft, FramesFitInsideTheSignal) {
  struct Case {
    size_t samples, size, hop, frames;
  };
  const Case cases[] = {{1000, 1024, 256, 0}, {1024, 1024, 256, 1}, {1279, 1024, 256, 1},
                        {1280, 1024, 256, 2}, {4096, 1024, 512, 7}, {10, 1, 1, 10},
                        {100, 64, 0, 0},      {100, 0, 16, 0}};
  for (const Case& c : cases) {
    const Stft s = stft(std::vector<float>(c.samples, 0.1f), c.size, c.hop);
    ASSERT_EQ(s.frames.size(), c.frames) << c.samples << " samples, size " << c.size << ", hop " << c.hop;
    for (const auto& f : s.frames) EXPECT_EQ(f.size(), c.size / 2 + 1);
  }
}

TEST(Stft, HannWindowedSineFallsOnItsBinAndNeighbours) {
  // A sine on bin 64 of a 1024-point frame: the periodic Hann window puts A N / 4 there, A N / 8 on
  // each neighbour and nothing further out.
  const double amplitude = 0.5;
  const auto x = test::sine(64.0 * 48000.0 / 1024.0, 48000.0, 2048, amplitude);
  const Stft s = stft(x, 1024, 512);
  ASSERT_EQ(s.frames.size(), 3u);
  for (const auto& f : s.frames) {
    EXPECT_NEAR(f[64], amplitude * 1024 / 4, 0.01);
    EXPECT_NEAR(f[63], amplitude * 1024 / 8, 0.01);
    EXPECT_NEAR(f[65], amplitude * 1024 / 8, 0.01);
    EXPECT_LT(f[70], 0.01);
    EXPECT_LT(f[0], 0.01);
  }
}

std::vector<float> clicks(size_t length, std::initializer_list<size_t> at) {
  std::vector<float> x(length, 0.0f);
  for (size_t n : at) x[n] = 0.8f;
  return x;
}

// An onset is reported at the start of the 32-sample block (on a grid of multiples of 32, away from
// the very start) that holds the rise.
size_t block_of(size_t n) { return n - n % 32; }

TEST(Onsets, ClicksAndStepsLandOnTheirBlock) {
  const std::vector<size_t> at = {4000, 15007, 27031, 40000, 52063};
  std::vector<float> x(60000, 0.0f);
  for (size_t n : at) x[n] = 0.8f;
  const auto click_found = found_in(x, 48000.0f, 1.0f);
  ASSERT_EQ(click_found.size(), at.size());
  for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(click_found[k], block_of(at[k])) << "click at " << at[k];

  for (size_t step : {5000u, 12345u, 20007u}) {
    std::vector<float> x(30000, 0.0f);
    std::fill(x.begin() + static_cast<std::ptrdiff_t>(step), x.end(), 0.5f);
    const auto found = found_in(x, 48000.0f, 1.0f);
    ASSERT_EQ(found.size(), 1u) << "step at " << step;
    EXPECT_EQ(found[0], block_of(step)) << "step at " << step;
  }
}

TEST(Onsets, APeakCloserThanTheGapIsIgnored) {
  // At 48 kHz the gap is floor(2880 / 256) = 11 frames; clicks a whole number of hops apart peak
  // that many frames apart.
  struct Case {
    float rate;
    size_t hops_apart, found;
  };
  const Case cases[] = {{48000.0f, 10, 1}, {48000.0f, 11, 2}, {48000.0f, 12, 2},
                        {44100.0f, 9, 1},  {44100.0f, 10, 2},  // floor(2646 / 256) = 10
                        {1000.0f, 4, 2}};                      // a gap of at least one frame
  for (const Case& c : cases) {
    const size_t first = 8000;
    const auto found = found_in(clicks(20000, {first, first + 256 * c.hops_apart}), c.rate, 1.0f);
    EXPECT_EQ(found.size(), c.found) << c.hops_apart << " hops apart at " << c.rate << " Hz";
  }
}

TEST(Onsets, TooShortOrSilentGivesNone) {
  EXPECT_TRUE(found_in(clicks(1024 + 3 * 256 - 1, {1200}), 48000.0f, 1.0f).empty());
  EXPECT_EQ(found_in(clicks(1024 + 3 * 256, {1200}), 48000.0f, 1.0f).size(), 1u);
  EXPECT_TRUE(found_in(std::vector<float>(48000, 0.0f), 48000.0f, 10.0f).empty());
  EXPECT_TRUE(found_in({}, 48000.0f, 1.0f).empty());
}

TEST(Onsets, SensitivityBelowATenthCountsAsATenth) {
  // Clicks of falling size: a low sensitivity keeps only the larger ones.
  std::vector<float> x(60000, 0.0f);
  float level = 0.9f;
  for (size_t n = 3000; n < 58000; n += 5000, level *= 0.4f) x[n] = level;
  const auto at_tenth = found_in(x, 48000.0f, 0.1f);
  EXPECT_EQ(found_in(x, 48000.0f, 0.0f), at_tenth);
  EXPECT_EQ(found_in(x, 48000.0f, -3.0f), at_tenth);
  EXPECT_LT(at_tenth.size(), found_in(x, 48000.0f, 1.0f).size());
}

}  // namespace
}  // namespace plenvor::analysis
