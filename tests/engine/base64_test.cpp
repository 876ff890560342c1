// Strict Base64 against Python's decoder (tests/data/base64_python.txt, tools/oracles/wavetable_golden.py).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base64/base64.h"
#include "json/parse.h"

namespace {

using plenvor::base64::decode;

// Two lowercase digits per byte, high nibble first, so 0x0f gives "0f" and the result compares
// directly with the expected column.
std::string hex(const std::vector<uint8_t>& bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += DIGITS[b >> 4];
    s += DIGITS[b & 15];
  }
  return s;
}

TEST(Base64, AgreesWithPythonsValidatingDecoder) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/base64_python.txt");
  ASSERT_TRUE(in);
  std::string line;
  size_t cases = 0;
  size_t refusals = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.rfind('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    // The added quotes make the first column a JSON string, so escapes in it become the characters
    // the decoder has to judge.
    auto text = plenvor::json::parse("\"" + line.substr(0, tab) + "\"");
    ASSERT_TRUE(text) << line;
    const std::string input = text->get<std::string>();
    const std::string want = line.substr(tab + 1);
    const auto got = decode(input);
    if (want == "-") {
      ++refusals;
      EXPECT_FALSE(got.has_value()) << '"' << input << '"';
    } else {
      ASSERT_TRUE(got.has_value()) << '"' << input << '"';
      EXPECT_EQ(hex(*got), want) << '"' << input << '"';
    }
    ++cases;
  }
  // Without these counts, a data file that is empty or holds no valid text would pass.
  EXPECT_GT(refusals, 0u);
  EXPECT_GT(cases, refusals);
}

// Padding beyond what the length calls for is refused, although a lenient decoder reads over it.
TEST(Base64, RefusesSuperfluousPadding) {
  for (const char* text : {"Zm9v=", "Zm9v==", "Zg==="}) EXPECT_FALSE(decode(text).has_value()) << text;
}

TEST(Base64, KeepsOnlyTheBytesAskedForButChecksTheWholeText) {
  // The text encodes "foobar"; a limit of 4 leaves "foob".
  auto some = decode("Zm9vYmFy", 4);
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(hex(*some), "666f6f62");
  // The star sits in the last group, past the two bytes asked for, and the next text is one
  // character short of a full group; both are refused all the same.
  EXPECT_FALSE(decode("Zm9vYmF*", 2).has_value());
  EXPECT_FALSE(decode("Zm9vYmF", 2).has_value());
  auto none = decode("Zm9v", 0);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

}  // namespace
