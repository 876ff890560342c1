#include "dsp/envelope.h"

#include "dsp/crossover.h"
#include "dsp/level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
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

// The fused follower and vector maths against the plain ones, where the processor runs them: the
// same within rounding, on a run of every kind of step (attack, release, hold) and on levels from
// far below the floor to far above full scale.
TEST(FusedKernels, AgreeWithThePlainBodies) {
  if (!kernels::fused_available) GTEST_SKIP() << "no AVX2/FMA here, or PLENVOR_PLAIN_KERNELS set";
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> u(0.0f, 30.0f);
  // An odd count leaves a last frame outside the fused kernel's pairs; the coefficient pairs cover a
  // faster rise, a faster fall and equal ones (the kernel picks the larger or the smaller candidate).
  std::vector<float> targets(999), plain(999), fused(999);
  for (size_t i = 0; i < targets.size(); ++i) targets[i] = (i / 50) % 3 == 2 ? 0.0f : u(rng);
  for (auto [rise, fall] : {std::pair{0.9f, 0.999f}, std::pair{0.999f, 0.9f}, std::pair{0.95f, 0.95f}}) {
    const float a = kernels::follow_run_plain(1.0f, targets.data(), plain.data(), 999, rise, fall);
    const float b = kernels::follow_run_fused(1.0f, targets.data(), fused.data(), 999, rise, fall);
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_NEAR(fused[i], plain[i], 1e-5f * 30.0f) << rise << " " << i;
    EXPECT_NEAR(a, b, 1e-4f);
  }

  std::vector<float> levels = {0.0f, 1e-12f, 1e-9f, 1e-5f, 0.01f, 0.5f,
                               1.0f, 8.0f,   1e30f, -1.0f, 0.25f, 3.0f};
  std::vector<float> db(levels.size()), back(levels.size());
  kernels::linear_to_db_run_fused(levels.data(), db.data(), levels.size());
  for (size_t i = 0; i < levels.size(); i += 4) {
    const Lanes want = linear_to_db(load_lanes(levels.data() + i));
    for (int l = 0; l < 4; ++l)
      EXPECT_NEAR(db[i + l], want[l], 1e-4f * std::max(1.0f, std::fabs(want[l]))) << i + l;
  }
  std::vector<float> reductions = {0.0f, -0.0f, 0.5f, 6.0f, 24.0f, 60.0f, 180.0f, 0.001f};
  kernels::db_to_linear_run_fused(reductions.data(), back.data(), reductions.size());
  for (size_t i = 0; i < reductions.size(); i += 4) {
    const Lanes want = db_to_linear(load_lanes(reductions.data() + i));
    for (int l = 0; l < 4; ++l) EXPECT_NEAR(back[i + l], want[l], 1e-6f * want[l]) << i + l;
  }
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_EQ(back[1], 1.0f);
}

}  // namespace
