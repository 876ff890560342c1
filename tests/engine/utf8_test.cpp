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

}  // namespace
