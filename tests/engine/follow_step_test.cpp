// The comparison-free follower step against the plain one: the same bits for every input.
#include "dsp/follow_step.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "dsp/denormals.h"
#include "dsp/envelope.h"

namespace {

using plenvor::dsp::follow;
using plenvor::dsp::follow_step;

bool same_bits(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Edges: equal value and target (both signs of zero), equal coefficients, rise above fall, a
// coefficient of 0 or 1, subnormal distances, infinities and NaN. A coefficient of 0 times an
// infinite distance is outside the step's domain (no time constant gives 0 while a follower
// sees infinite values).
TEST(FollowStep, EdgeCasesMatchTheComparingStep) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, tiny, -tiny, 3e38f, inf, -inf, nan};
  const float coefs[] = {0.0f, 0.3f, 0.99f, 0.999999f, 1.0f};
  for (float value : values)
    for (float target : values)
      for (float rise : coefs)
        for (float fall : coefs) {
          if ((rise == 0.0f || fall == 0.0f) && std::isinf(value - target)) continue;
          ASSERT_TRUE(same_bits(follow_step(value, target, rise, fall), follow(value, target, rise, fall)))
              << "value " << value << " target " << target << " rise " << rise << " fall " << fall;
        }
}

// Random envelopes run both ways, with and without flush-to-zero (as on the audio thread), stay
// identical step after step.
TEST(FollowStep, LongRunsStayIdentical) {
  struct Coefs {
    float rise, fall;
  };
  for (bool flush : {false, true})
    for (auto c : {Coefs{0.98f, 0.9998f}, Coefs{0.9998f, 0.98f}, Coefs{0.995f, 0.995f}}) {
      std::mt19937 rng(7);
      std::uniform_real_distribution<float> level(0.0f, 1.0f);
      float a = 0.0f, b = 0.0f;
      auto run = [&] {
        for (int i = 0; i < 100000; ++i) {
          // Loud and vanishingly quiet stretches, so the distances pass through the subnormals.
          const float target = (i / 1000) % 2 ? level(rng) : level(rng) * 1e-36f;
          a = follow(a, target, c.rise, c.fall);
          b = follow_step(b, target, c.rise, c.fall);
          ASSERT_TRUE(same_bits(a, b))
              << "step " << i << " rise " << c.rise << " fall " << c.fall << (flush ? " with flush" : "");
        }
      };
      if (flush) {
        plenvor::dsp::FlushDenormals guard;
        run();
      } else {
        run();
      }
    }
}

// The affine form against the comparing step over long random runs, for a faster rise, a faster
// fall and equal coefficients: the two round differently, and a slow coefficient c lets rounding
// wander by up to about 1 / (1 - c) units in the last place before it decays, so within 1e-4 of
// the targets' scale (0.001 dB of a gain) at every step.
TEST(AffineFollow, TracksTheComparingStep) {
  struct Coefs {
    float rise, fall;
  };
  for (auto c : {Coefs{0.98f, 0.9998f}, Coefs{0.9998f, 0.98f}, Coefs{0.995f, 0.995f}}) {
    const plenvor::dsp::AffineFollow affine(c.rise, c.fall);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> level(0.0f, 1.0f);
    float a = 0.0f, b = 0.0f;
    for (int i = 0; i < 100000; ++i) {
      const float target = (i / 1000) % 3 == 2 ? 0.25f : level(rng);
      a = follow(a, target, c.rise, c.fall);
      b = affine.step(b, target);
      ASSERT_NEAR(a, b, 1e-4f) << "step " << i << " rise " << c.rise << " fall " << c.fall;
    }
    // Both stop in a dead band round a constant target, where a step's change is under the
    // rounding: about ulp / (2 (1 - c)) for the comparing step and up to three times that for the
    // affine one, which rounds three times per step (0.0003 here, 0.003 dB of a gain).
    for (int i = 0; i < 200000; ++i) {
      a = follow(a, 0.25f, c.rise, c.fall);
      b = affine.step(b, 0.25f);
    }
    EXPECT_NEAR(a, 0.25f, 1e-4f);
    EXPECT_NEAR(b, 0.25f, 3e-4f);
  }
}

}  // namespace
