// The names a misspelt one probably meant: slips within about one per four letters, nearest first.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/nearest.h"

namespace {

using plenvor::text::nearest;

const std::vector<std::string_view> NAMES = {"Reese", "Reese Wide", "Rubber Funk", "Sub Sine", "Acid Wire", "Wobble"};

TEST(Nearest, TyposFindTheirNamesAndStrangersFindNone) {
  struct Case {
    const char* query;
    std::vector<std::string_view> want;
  };
  const Case cases[] = {
      {"Reeze", {"Reese"}},                    // one letter changed
      {"reesewide", {"Reese Wide"}},           // case, spaces ignored
      {"Reese Wdie", {"Reese Wide"}},          // two letters swapped count once
      {"Rubberfunc", {"Rubber Funk"}},
      {"sub-sine!", {"Sub Sine"}},
      {"zebra", {}},                           // nothing within reach
      {"wobbly, sir", {}},
      {"ab", {}},                              // too short to guess from
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest(c.query, NAMES, 8), c.want) << c.query;
}

TEST(Nearest, NearestFirstAndAtMostAsManyAsAsked) {
  const std::vector<std::string_view> names = {"Pad Two", "Pod One", "Pad One", "Pad Ones"};
  EXPECT_EQ(nearest("Pad One", names, 8), (std::vector<std::string_view>{"Pad One", "Pod One", "Pad Ones"}));
  EXPECT_EQ(nearest("Pad One", names, 1), (std::vector<std::string_view>{"Pad One"}));
  EXPECT_TRUE(nearest(std::string(100, 'a'), names, 8).empty());
}

}  // namespace
