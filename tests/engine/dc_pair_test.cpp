// Two DC blockers run side by side in passes: bit for bit what each blocker's own run gives, over
// lengths around the vector and chunk sizes, through decaying tails that reach the flush, and past
// samples that are not finite; and, as a plain per-sample recursion in doubles would give it, a
// 5 Hz high-pass.
#include "dsp/dc_pair.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace plenvor::dsp;

const float POLE = dc_pole(5.0f, 48000.0f);

std::vector<float> noise(size_t n, unsigned seed, float offset) {
  std::vector<float> v(n);
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = offset + (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.2f;
  }
  return v;
}

// Runs both ways from the same state and expects the same bits in every output and in the state.
void expect_same_as_run(std::vector<float> l, std::vector<float> r, DcBlocker start_l, DcBlocker start_r) {
  DcBlocker ref_l = start_l, ref_r = start_r, pair_l = start_l, pair_r = start_r;
  std::vector<float> want_l = l, want_r = r;
  ref_l.run(want_l.data(), want_l.size(), POLE);
  ref_r.run(want_r.data(), want_r.size(), POLE);
  dc_run_pair(pair_l, pair_r, l.data(), r.data(), l.size(), POLE);
  for (size_t k = 0; k < l.size(); ++k) {
    ASSERT_EQ(std::bit_cast<uint32_t>(l[k]), std::bit_cast<uint32_t>(want_l[k])) << "left " << k << " of " << l.size();
    ASSERT_EQ(std::bit_cast<uint32_t>(r[k]), std::bit_cast<uint32_t>(want_r[k])) << "right " << k << " of " << r.size();
  }
  EXPECT_EQ(std::bit_cast<uint32_t>(pair_l.x1), std::bit_cast<uint32_t>(ref_l.x1));
  EXPECT_EQ(std::bit_cast<uint32_t>(pair_l.y1), std::bit_cast<uint32_t>(ref_l.y1));
  EXPECT_EQ(std::bit_cast<uint32_t>(pair_r.x1), std::bit_cast<uint32_t>(ref_r.x1));
  EXPECT_EQ(std::bit_cast<uint32_t>(pair_r.y1), std::bit_cast<uint32_t>(ref_r.y1));
}

TEST(DcPair, MatchesEachBlockersOwnRunBitForBit) {
  const DcBlocker rest{}, held{0.03f, -0.4f};
  for (size_t n : {0, 1, 3, 4, 5, 16, 63, 64, 65, 130, 256})
    for (const DcBlocker& start : {rest, held}) expect_same_as_run(noise(n, 1, 0.3f), noise(n, 2, -0.1f), start, held);
}

// A held output decaying in silence until it drops under the flush, which the passes leave to the
// group-by-group form: the tail and the zeros after it match, and the state ends at rest.
TEST(DcPair, DecayingTailReachesTheFlushAsRunDoes) {
  const size_t n = 64 * 1024;
  std::vector<float> l(n, 0.0f), r(n, 0.0f);
  const DcBlocker start{0.0f, 1e-3f};
  DcBlocker a = start, b = start;
  dc_run_pair(a, b, l.data(), r.data(), n, POLE);
  EXPECT_TRUE(a.at_rest() && b.at_rest());
  // Tails that reach the flush at different places within a vector and a chunk; signed zeros in.
  for (float y1 : {1e-19f, 1.37e-19f, 3e-20f, -2e-20f})
    expect_same_as_run(std::vector<float>(4096, 0.0f), std::vector<float>(4096, -0.0f), DcBlocker{0.0f, y1},
                       DcBlocker{0.0f, -1.1f * y1});
}

// A non-finite sample at every place of a vector, in either channel, near the start and deep in a
// chunk: it reads 0, the state steps over it, and the rest follows as run() has it.
TEST(DcPair, NonFiniteSamplesAsRunHasThem) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (size_t at : {0, 1, 2, 3, 33, 62, 63, 64, 97})
    for (float bad : {inf, -inf, nan}) {
      std::vector<float> l = noise(130, 3, 0.2f), r = noise(130, 4, 0.0f);
      (at % 2 ? r : l)[at] = bad;
      expect_same_as_run(l, r, DcBlocker{}, DcBlocker{0.1f, 0.2f});
    }
  std::vector<float> huge(70, 3e38f);
  for (size_t k = 1; k < huge.size(); k += 2) huge[k] = -3e38f;  // differences overflow
  expect_same_as_run(huge, noise(70, 5, 0.0f), DcBlocker{}, DcBlocker{});
}

// The plain recursion y = x - x1 + R y1 in doubles, over a second of noise riding on DC: the
// passes stay within what float rounding gathers through a pole this close to 1, and the DC is gone.
TEST(DcPair, FollowsThePlainRecursion) {
  const size_t n = 48000;
  std::vector<float> l = noise(n, 6, 0.5f), r = noise(n, 7, -0.25f);
  const std::vector<float> in_l = l, in_r = r;
  DcBlocker a, b;
  dc_run_pair(a, b, l.data(), r.data(), n, POLE);
  for (const auto& [in, out] : {std::pair{&in_l, &l}, std::pair{&in_r, &r}}) {
    double x1 = 0.0, y1 = 0.0, tail = 0.0;
    for (size_t k = 0; k < n; ++k) {
      const double y = (*in)[k] - x1 + double(POLE) * y1;
      x1 = (*in)[k], y1 = y;
      ASSERT_NEAR((*out)[k], y, 1e-4) << k;
      if (k >= n / 2) tail += (*out)[k];
    }
    EXPECT_LT(std::fabs(tail / (n / 2)), 0.01);  // the offset of 0.5 or -0.25 is blocked
  }
}

}  // namespace
