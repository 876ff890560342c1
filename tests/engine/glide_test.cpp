#include "dsp/glide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using plenvor::dsp::GainGlide;

std::vector<float> next(GainGlide& g, size_t n) {
  std::vector<float> v(n);
  g.fill(v.data(), n);
  return v;
}

// The settings a processor starts with apply at once; later changes move in a straight line over
// 5 ms (240 frames at 48 kHz, 480 at 96 kHz) and land exactly on the new value.
TEST(GainGlide, StartsAtOnceThenGlidesInAStraightLine) {
  for (float sr : {48000.0f, 96000.0f}) {
    GainGlide g;
    g.prepare(sr);
    g.set(0.5f);
    EXPECT_EQ(next(g, 4), std::vector<float>(4, 0.5f)) << sr;
    g.set(2.0f);
    const size_t frames = static_cast<size_t>(sr * 0.005f);
    auto v = next(g, frames + 100);
    for (size_t k = 0; k < frames; ++k)
      ASSERT_NEAR(v[k], 0.5f + 1.5f * float(k + 1) / float(frames), 1e-5f) << sr << " frame " << k;
    EXPECT_EQ(v[frames - 1], 2.0f) << sr;
    EXPECT_EQ(v.back(), 2.0f) << sr;
    EXPECT_FALSE(g.gliding());
  }
}

// A new value mid-way glides on from where the gain stands; blocks of any length continue the same
// line; an empty fill changes nothing; settle ends a glide at its target.
TEST(GainGlide, RetargetsFromWhereItStandsAndSettles) {
  GainGlide g, split;
  for (GainGlide* x : {&g, &split}) {
    x->prepare(48000.0f);
    x->set(1.0f);
    next(*x, 1);
    x->set(0.0f);
  }
  auto whole = next(g, 100);
  auto part = next(split, 37), rest = next(split, 0);
  EXPECT_TRUE(rest.empty());
  auto more = next(split, 63);
  part.insert(part.end(), more.begin(), more.end());
  EXPECT_EQ(whole, part);
  const float from = whole.back();
  g.set(1.0f);
  auto back = next(g, 240);
  EXPECT_NEAR(back[0], from + (1.0f - from) / 240.0f, 1e-6f);
  EXPECT_EQ(back.back(), 1.0f);
  g.set(0.25f);
  next(g, 10);
  EXPECT_TRUE(g.gliding());
  g.settle();
  EXPECT_EQ(next(g, 3), std::vector<float>(3, 0.25f));
}

}  // namespace
