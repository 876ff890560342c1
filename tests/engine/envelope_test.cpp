#include "dsp/envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace plenvor::dsp;

// The four-at-a-time smoother against the frame-by-frame recursion, over runs of every length up to
// nine (the remainder path included) and a step response: equal within rounding, and 0 in, 0 out.
TEST(SmoothRun, AgreesWithTheFrameByFrameRecursion) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 24.0f);
  for (float c : {0.995f, 0.5f, 0.0f}) {
    std::vector<float> targets(4000);
    for (size_t i = 0; i < targets.size(); ++i) targets[i] = i < 2000 ? u(rng) : 12.0f;
    float want = 3.0f, got = 3.0f;
    std::vector<float> out(targets.size());
    for (size_t at = 0, len = 1; at < targets.size(); at += len, len = len % 9 + 1) {
      const size_t m = std::min(len, targets.size() - at);
      got = smooth_run(got, targets.data() + at, out.data() + at, m, c);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
      want = targets[i] + c * (want - targets[i]);
      ASSERT_NEAR(out[i], want, 2e-5f * 24.0f) << c << " at " << i;
    }
    EXPECT_EQ(got, out.back());
    EXPECT_NEAR(out.back(), 12.0f, 1e-4f);
  }
  std::vector<float> zeros(37, 0.0f), out(37, 1.0f);
  EXPECT_EQ(smooth_run(0.0f, zeros.data(), out.data(), out.size(), 0.995f), 0.0f);
  EXPECT_EQ(out, zeros);
}

TEST(Recovered, KeepsFiniteStatesAndRestartsTheOthers) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {0.0f, -3.5f, 1e30f, std::numeric_limits<float>::denorm_min()}) EXPECT_EQ(recovered(v), v);
  for (float v : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) EXPECT_EQ(recovered(v), 0.0f);
}

}  // namespace
