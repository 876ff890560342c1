// Runs of reads against Pcm::read (itself checked against the numpy model): the same values to the
// bit at every position of a run, in both directions, across block edges whose scales differ
// widely, at the store's edges and beyond them, for two, one and no channels.
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/tonnell/pcm.h"
#include "dsp/tonnell/pcm_run.h"
#include "support/alloc_guard.h"

namespace plenvor::dsp::tonnell {
namespace {

// 1100 frames: a loud block, a very quiet one, a silent one, then loud again, different per
// channel, so a read that takes one block's scale for its neighbour's value is far off.
std::vector<std::vector<float>> channels(size_t count) {
  std::vector<std::vector<float>> out(count, std::vector<float>(1100));
  uint32_t seed = 7;
  for (size_t c = 0; c < count; ++c)
    for (size_t i = 0; i < out[c].size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
      const size_t block = i / Pcm::BLOCK;
      const float level = block == 1 ? 1e-4f : block == 2 ? 0.0f : 0.9f - 0.3f * float(c);
      out[c][i] = level * (noise + 0.4f * std::sin(0.05f * float(i)));
    }
  return out;
}

TEST(TonnellPcmRun, EveryReadEqualsPcmReadToTheBit) {
  struct Case {
    const char* what;
    size_t chans;
    double from, step;
  } cases[] = {
      {"unit step over the first block edge", 2, 230.0, 1.0},
      {"fractional step across two edges", 2, 240.25, 0.37 * 13.0},
      {"slow step straddling an edge", 2, 254.1, 0.0625},
      {"backwards over an edge", 2, 540.7, -1.3},
      {"from before the start into the data", 2, -5.5, 0.3},
      {"out past the end", 2, 1060.2, 1.1},
      {"far beyond the end", 2, 1200.0, 2.0},
      {"mono reads its one channel twice", 1, 250.5, 1.7},
      {"no channel reads silence", 0, 10.0, 1.0},
  };
  for (const Case& c : cases) {
    const Pcm pcm = Pcm::encode(channels(c.chans == 0 ? 0 : (c.chans == 1 ? 1 : 2)), 48000.0f);
    ASSERT_EQ(pcm.chans, c.chans) << c.what;
    double at[RUN];
    float l[RUN], r[RUN];
    double next = 0.0;
    {
      test::NoAllocScope guard;
      next = advance(c.from, c.step, RUN, at);
      read_at(pcm, at, RUN, l, r);
      EXPECT_EQ(guard.counts(), test::AllocCounts{}) << c.what;
    }
    double pos = c.from;
    for (size_t k = 0; k < RUN; ++k) {
      ASSERT_EQ(at[k], pos) << c.what << " frame " << k;
      const float want_l = pcm.read(0, pos), want_r = pcm.read(1, pos);
      EXPECT_EQ(std::bit_cast<uint32_t>(l[k]), std::bit_cast<uint32_t>(want_l)) << c.what << " left, frame " << k;
      EXPECT_EQ(std::bit_cast<uint32_t>(r[k]), std::bit_cast<uint32_t>(want_r)) << c.what << " right, frame " << k;
      pos += c.step;
    }
    EXPECT_EQ(next, pos) << c.what;
  }
}

TEST(TonnellPcmRun, ShortRunsAndOddLengthsMatchToo) {
  const Pcm pcm = Pcm::encode(channels(2), 48000.0f);
  for (const size_t n : {size_t{1}, size_t{7}, size_t{9}, size_t{63}}) {
    double at[RUN];
    float l[RUN], r[RUN];
    advance(500.3, 0.9, n, at);
    read_at(pcm, at, n, l, r);
    for (size_t k = 0; k < n; ++k) {
      EXPECT_EQ(l[k], pcm.read(0, at[k])) << n << " frames, frame " << k;
      EXPECT_EQ(r[k], pcm.read(1, at[k])) << n << " frames, frame " << k;
    }
  }
}

}  // namespace
}  // namespace plenvor::dsp::tonnell
