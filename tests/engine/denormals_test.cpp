// Copying host input with subnormal samples read as 0, under flush-to-zero as on the audio thread.
#include "dsp/denormals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace plenvor::dsp;

// Every length up to 40 (whole groups and remainders), in place and not: normal values, zeros,
// infinities and NaN come through bit for bit, subnormals of either sign as zeros.
TEST(CopyReadingSubnormalsAsZero, KeepsNormalValuesAndZeroesSubnormals) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float samples[] = {0.5f, -1e-39f, 1.17549435e-38f, tiny, -0.25f, 0.0f, -0.0f, inf, -inf, nan, 3e38f};
  for (size_t n = 0; n <= 40; ++n)
    for (bool in_place : {false, true}) {
      std::vector<float> src(n), dst(n, 7.0f);
      for (size_t k = 0; k < n; ++k) src[k] = samples[k % std::size(samples)];
      std::vector<float> original = src;
      float* out = in_place ? src.data() : dst.data();
      {
        FlushDenormals guard;
        copy_reading_subnormals_as_zero(src.data(), out, n);
      }  // classified below without denormals-are-zero, which would read subnormals as zeros
      for (size_t k = 0; k < n; ++k) {
        const float x = original[k];
        if (std::fpclassify(x) == FP_SUBNORMAL)
          EXPECT_EQ(out[k], 0.0f) << n << " at " << k;
        else if (std::isnan(x))
          EXPECT_TRUE(std::isnan(out[k])) << n << " at " << k;
        else
          EXPECT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(x)) << n << " at " << k;
      }
    }
}

}  // namespace
