#include <gtest/gtest.h>

#include "text/utf8.h"

namespace {

TEST(Utf8, Validation) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {""sv, true},
      {"gate"sv, true},
      {"\xc3\xa9"sv, true},           // é
      {"\xe2\x80\xa6"sv, true},       // …
      {"\xf0\x9f\x8e\xb9"sv, true},   // U+1F3B9
      {"a\0b"sv, true},               // NUL is a valid code point
      {"\xc3"sv, false},              // truncated
      {"\xe2\x80"sv, false},          // truncated
      {"\xc0\xaf"sv, false},          // overlong
      {"\xe0\x80\xaf"sv, false},      // overlong
      {"\xed\xa0\x80"sv, false},      // surrogate
      {"\xf4\x90\x80\x80"sv, false},  // above U+10FFFF
      {"\xf5\x80\x80\x80"sv, false},
      {"\x80"sv, false},      // stray continuation
      {"\xc3\x28"sv, false},  // bad continuation
      {"\xff"sv, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plenvor::text::valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// A cut sequence (-1) is told apart from bytes that can never become UTF-8 (0), so that readers can
// report a cut text as cut.
TEST(Utf8, SequenceAtStart) {
  struct Case {
    std::string_view bytes;
    int length;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"a\xff"sv, 1},    {"\xc3\xa9x"sv, 2}, {"\xe2\x80\xa6"sv, 3},  {"\xf0\x9f\x8e\xb9"sv, 4},
      {""sv, -1},        {"\xc3"sv, -1},     {"\xf0\x9f\x8e"sv, -1}, {"\xed\xa0"sv, 0},
      {"\xc3\x28"sv, 0}, {"\x80"sv, 0},      {"\xf5"sv, 0},          {"\xe0\x80"sv, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plenvor::text::utf8_sequence(c.bytes), c.length) << testing::PrintToString(c.bytes);
}

}  // namespace
