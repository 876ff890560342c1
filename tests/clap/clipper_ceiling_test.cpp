// The clipper driven as a host drives it, its ceiling lowered by a host event while a driven sine
// plays: the lower ceiling holds from the block that carries the change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "clap/driver.h"

namespace {

using plenvor::test::Driver;
using plenvor::test::HostEvents;

TEST(ClipperCeiling, ALoweredCeilingHoldsFromTheChange) {
  Driver d("clipper");
  ASSERT_TRUE(d.activate(48000.0));
  const auto& table = d.inst().table;
  auto id = [&](const char* name) { return table.defs[*table.index_by_name(name)].id; };
  size_t t = 0;
  auto fill = [&] {
    for (size_t i = 0; i < Driver::MAX_FRAMES; ++i, ++t)
      d.in_left[i] = d.in_right[i] =
          0.5f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * double(t) / 48000.0));
  };
  HostEvents start;
  start.param(0, id("input_db"), 24.0).param(0, id("ceiling_db"), 0.0);
  fill();
  d.run(Driver::MAX_FRAMES, &start);
  fill();
  d.run(Driver::MAX_FRAMES);
  HostEvents lower;
  lower.param(0, id("ceiling_db"), -12.0);
  fill();
  d.run(Driver::MAX_FRAMES, &lower);
  float peak = 0.0f;
  for (size_t i = 0; i < Driver::MAX_FRAMES; ++i)
    peak = std::max({peak, std::fabs(d.out_left[i]), std::fabs(d.out_right[i])});
  EXPECT_LE(peak, std::pow(10.0f, -12.0f / 20.0f));
  EXPECT_GT(peak, 0.2f);  // still clipping at the new ceiling
}

}  // namespace
