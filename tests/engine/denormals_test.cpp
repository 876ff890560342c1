// Copying host input: subnormal and non-finite samples read as 0, finite ones held to the input
// limit, with or without flush-to-zero as on the audio thread.
#include "dsp/denormals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace plenvor::dsp;

// Every length up to 40 (whole groups and remainders), in place and not, under flush-to-zero and
// without: values within the limit come through bit for bit, subnormals, infinities and NaN as
// zeros, louder finite values as the limit with their sign.
TEST(CopyHostInput, KeepsSignalZeroesFaultsAndClipsHugeValues) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Sample {
    float in, want;
  };
  const Sample samples[] = {{0.5f, 0.5f},         {-1e-39f, 0.0f},       {1.17549435e-38f, 1.17549435e-38f},
                            {tiny, 0.0f},         {-0.25f, -0.25f},      {-0.0f, 0.0f},
                            {inf, 0.0f},          {-inf, 0.0f},          {nan, 0.0f},
                            {3e38f, 1000.0f},     {-1e30f, -1000.0f},    {1000.0f, 1000.0f},
                            {-1000.0f, -1000.0f}, {1000.0001f, 1000.0f}, {-999.9f, -999.9f},
                            {-nan, 0.0f},         {0.0f, 0.0f}};
  for (bool flushing : {false, true})
    for (size_t n = 0; n <= 40; ++n)
      for (bool in_place : {false, true}) {
        std::vector<float> src(n), dst(n, 7.0f);
        for (size_t k = 0; k < n; ++k) src[k] = samples[k % std::size(samples)].in;
        float* out = in_place ? src.data() : dst.data();
        bool heard = false;
        {
          std::optional<FlushDenormals> guard;
          if (flushing) guard.emplace();
          heard = copy_host_input(src.data(), out, n);
        }  // compared below without denormals-are-zero, which would read subnormals as zeros
        bool any = false;
        for (size_t k = 0; k < n; ++k) {
          EXPECT_EQ(std::bit_cast<uint32_t>(out[k]),
                    std::bit_cast<uint32_t>(samples[k % std::size(samples)].want))
              << n << " at " << k << (flushing ? " flushing" : "");
          any |= out[k] != 0.0f;
        }
        EXPECT_EQ(heard, any) << n << (flushing ? " flushing" : "");
      }
}

// The answer says whether anything came through: a block of values that all read as 0 is silent,
// and one normal sample anywhere in it, however quiet, is heard.
TEST(CopyHostInput, AnswersWhetherAnySampleCameThrough) {
  const float zeros[] = {0.0f, -0.0f, 1e-39f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (size_t n = 1; n <= 40; ++n) {
    std::vector<float> src(n), dst(n);
    for (size_t k = 0; k < n; ++k) src[k] = zeros[k % std::size(zeros)];
    EXPECT_FALSE(copy_host_input(src.data(), dst.data(), n)) << n;
    for (size_t at = 0; at < n; ++at) {
      std::vector<float> one = src;
      one[at] = -1e-30f;
      EXPECT_TRUE(copy_host_input(one.data(), dst.data(), n)) << n << " at " << at;
    }
  }
}

}  // namespace
