// The one cleaning of numbers that enter from outside: non-finite values give the default,
// subnormal ones zero, then the range's bounds, and whole numbers where the range wants them.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dsp/value_range.h"

namespace plenvor::dsp {
namespace {

TEST(ValueRange, NumbersAreCleanedAsParameterValuesAre) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const ValueRange mic_level{-60.0, 12.0, 0.0};
  const ValueRange pan{-1.0, 1.0, 0.0};
  const ValueRange choke{-1.0, 16.0, -1.0, true};
  const struct {
    ValueRange range;
    double in;
    double out;
  } cases[] = {
      {mic_level, 400.0, 12.0}, {mic_level, 1e308, 12.0}, {mic_level, -1e308, -60.0}, {mic_level, nan, 0.0},
      {mic_level, inf, 0.0},    {mic_level, -inf, 0.0},   {mic_level, -3.25, -3.25},  {pan, 3.0, 1.0},
      {pan, -3.0, -1.0},        {pan, 0.5, 0.5},          {pan, 1e-310, 0.0},         {pan, -0.0, 0.0},
      {choke, 2.5, 3.0},        {choke, -1.5, -1.0},      {choke, nan, -1.0},         {choke, 7.4, 7.0},
  };
  for (const auto& c : cases) {
    const double got = in_range(c.in, c.range);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_FALSE(std::signbit(got) && got == 0.0) << c.in << " gives -0";
  }
  EXPECT_TRUE(whole_unit("bool") && whole_unit("enum") && whole_unit("group"));
  EXPECT_FALSE(whole_unit("dB") || whole_unit(""));
}

}  // namespace
}  // namespace plenvor::dsp
