// Resampling: frame counts, the delay trim, refusals, and the converter's measured response against
// the gains its design predicts (tools/oracles/resampler_golden.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "assets/resample.h"
#include "support/golden.h"
#include "support/signal.h"

namespace plenvor::assets {
namespace {

Channels resampled(Channels in, double from, double to) {
  auto result = resample(std::move(in), from, to);
  if (!result) {
    ADD_FAILURE() << "refused: " << result.error().message;
    return {};
  }
  return std::move(result).value();
}

TEST(Resample, FrameCountsFollowTheRatio) {
  struct Case {
    size_t frames;
    double from, to;
    size_t expected;
  };
  const Case cases[] = {
      {44100, 44100, 48000, 48000}, {48000, 48000, 44100, 44100}, {1000, 48000, 44100, 919},    // 918.75
      {1, 44100, 96000, 2},         {0, 44100, 48000, 0},         {10000, 96000, 22050, 2297},  // 2296.875
      {5, 8000, 768000, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames " + std::to_string(c.from) + " -> " +
                 std::to_string(c.to));
    const Channels out = resampled({std::vector<float>(c.frames, 0.25f), std::vector<float>(c.frames, -0.25f),
                                    std::vector<float>(c.frames, 0.0f)},
                                   c.from, c.to);
    ASSERT_EQ(out.size(), 3u);
    for (const auto& ch : out) EXPECT_EQ(ch.size(), c.expected);
  }
}

TEST(Resample, RatesWithinHalfAHertzComeBackUnchanged) {
  const std::vector<float> x = test::sine(440.0, 48000.0, 1000, 0.5);
  const Channels out = resampled({x}, 48000.0, 48000.3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], x);
}

TEST(Resample, RefusesRatesThatAreNotPositiveNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, double> cases[] = {
      {0.0, 48000.0},  {48000.0, 0.0}, {-44100.0, 48000.0}, {nan, 48000.0},  {44100.0, nan},  {inf, 48000.0},
      {44100.0, -inf}, {0.0, 0.0},     {nan, nan},          {10.0, 48000.0}, {48000.0, 100.0}};
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
    const auto result = resample({std::vector<float>(100, 0.5f)}, from, to);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message.rfind("cannot resample from ", 0), 0u);
  }
}

// After the trim, output frame m is the input read at time (m + trunc(64 r)) / r - 64 input frames
// (r = to / from): a 1 kHz sine checks the trim to a small part of a frame.
TEST(Resample, DelayTrimAlignsTheOutputWithTheInput) {
  for (const auto& [from, to] : {std::pair{44100.0, 48000.0}, {48000.0, 44100.0}, {22050.0, 96000.0}}) {
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
    const double r = to / from;
    const double f = 1000.0;
    const Channels out = resampled({test::sine(f, from, static_cast<size_t>(from / 2), 0.5)}, from, to);
    ASSERT_EQ(out.size(), 1u);
    const double trimmed = std::trunc(64.0 * r);
    double worst = 0.0;
    // Away from both ends, where the kernel overhangs the signal's edges.
    for (size_t m = 200; m + 200 < out[0].size(); ++m) {
      const double t = (static_cast<double>(m) + trimmed) / r - 64.0;
      const double want = 0.5 * std::sin(2.0 * std::numbers::pi * f * t / from);
      worst = std::max(worst, std::abs(out[0][m] - want));
    }
    EXPECT_LT(worst, 2e-5);
  }
}

TEST(Resample, ATransientStaysAligned) {
  for (const auto& [from, to] : {std::pair{44100.0, 48000.0}, {48000.0, 44100.0}, {44100.0, 88200.0}}) {
    for (size_t at : {500u, 4095u, 4096u, 10001u}) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to) + " click at " + std::to_string(at));
      std::vector<float> x(12000, 0.0f);
      x[at] = 1.0f;
      const Channels out = resampled({x}, from, to);
      ASSERT_EQ(out.size(), 1u);
      const auto peak = std::max_element(out[0].begin(), out[0].end()) - out[0].begin();
      // The trim drops a whole number of frames, so the peak may lag by up to one output frame.
      const double ideal = static_cast<double>(at) * to / from;
      EXPECT_GE(static_cast<double>(peak), std::floor(ideal) - 1.0);
      EXPECT_LE(static_cast<double>(peak), std::ceil(ideal) + 1.0);
    }
  }
}

TEST(Resample, ResponseMatchesTheDesign) {
  const auto rows = test::golden_rows("resampler_response.csv");
  ASSERT_GT(rows.size(), 20u);
  for (const auto& row : rows) {
    const double from = row[0], to = row[1], tone = row[2], measure = row[3], want_db = row[4];
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to) + " tone " + std::to_string(tone) +
                 " measured at " + std::to_string(measure));
    const double amplitude = 0.5;
    const Channels out = resampled({test::sine(tone, from, static_cast<size_t>(from), amplitude)}, from, to);
    ASSERT_EQ(out.size(), 1u);
    // The middle half second, clear of the edges.
    const std::span<const float> middle(out[0].data() + out[0].size() / 4, out[0].size() / 2);
    const double got_db = test::to_db(test::tone_amplitude(middle, measure, to) / amplitude);
    if (want_db > -3.0) {
      EXPECT_NEAR(got_db, want_db, 0.001);  // passband ripple
    } else if (want_db > -60.0) {
      EXPECT_NEAR(got_db, want_db, 0.01);  // transition band
    } else if (want_db > -130.0) {
      EXPECT_NEAR(got_db, want_db, 0.5);  // stopband
    } else {
      EXPECT_LT(got_db, -150.0);  // deeper than 32-bit float arithmetic resolves
    }
  }
}

}  // namespace
}  // namespace plenvor::assets
