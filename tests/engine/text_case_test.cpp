#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "text/case.h"
#include "text/trim.h"

namespace {

using namespace plenvor::text;

TEST(TextCase, FullMappings) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"gate", "GATE", "gate"},
      {"KHz", "KHZ", "khz"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"},  // été
      {"stra\xc3\x9f"
       "e",
       "STRASSE",
       "stra\xc3\x9f"
       "e"},                                   // ß has no capital of its own
      {"\xef\xac\x81", "FI", "\xef\xac\x81"},  // the ligature ﬁ
      {"\xc4\xb0", "\xc4\xb0", "i\xcc\x87"},   // İ lowers to i + combining dot
      {"\xe2\x84\xaa", "\xe2\x84\xaa", "k"},   // Kelvin sign
      {"a\xff"
       "b",
       "A\xff"
       "B",
       "a\xff"
       "b"},  // a stray byte stays as it is
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
  }
}

TEST(TextCase, UpperFirst) {
  EXPECT_EQ(upper_first("threshold"), "Threshold");
  EXPECT_EQ(upper_first("b1"), "B1");
  EXPECT_EQ(upper_first("1x"), "1x");
  EXPECT_EQ(upper_first("\xc3\xa9"
                        "cho"),
            "\xc3\x89"
            "cho");
  EXPECT_EQ(upper_first("\xc3\x9f"
                        "a"),
            "SSa");
  EXPECT_EQ(upper_first(""), "");
}

TEST(TextTrim, UnicodeWhiteSpace) {
  struct Case {
    std::string_view in, out;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"  12 dB\t\n"sv, "12 dB"sv},
      {"\xc2\xa0"
       "on"
       "\xe3\x80\x80"sv,
       "on"sv},  // no-break space, ideographic space
      {"\xe2\x80\xa8"
       "x"
       "\xc2\x85"sv,
       "x"sv},             // line separator, next line
      {"a b"sv, "a b"sv},  // inner space stays
      {"\xe2\x80\x8b"
       "x"sv,
       "\xe2\x80\x8b"
       "x"sv},                 // zero-width space is not white space
      {" \xff "sv, "\xff"sv},  // trimming stops at an invalid byte
      {" \xc3 "sv, "\xc3"sv},  // a truncated sequence is kept
      {"   "sv, ""sv},
      {""sv, ""sv},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

// A view of a string made for the call would show freed memory by the next statement
// (`trim(v.get<std::string>())`): such a call does not compile; named strings and views do.
template <class S>
concept Trimmable = requires(S&& s) {
  trim(std::forward<S>(s));
};
template <class S>
concept LettersTrimmable = requires(S&& s) {
  trim_end_letters(std::forward<S>(s));
};
static_assert(!Trimmable<std::string> && !LettersTrimmable<std::string>);
static_assert(Trimmable<std::string&> && Trimmable<const std::string&> && Trimmable<std::string_view>);
static_assert(LettersTrimmable<const std::string&> && LettersTrimmable<std::string_view>);

}  // namespace
