/*
 * Pins down the text form of a saved plug-in state: what Saved::encode writes and which texts
 * Saved::decode takes back. Decoding yields a Result, and two small helpers split it into a
 * pointer for success and a message for refusal, so a failed assertion can print the reason. Exact
 * output is compared first, then a round trip, then a table of accepted and refused texts, and
 * last the values that stand in for absent keys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clap/saved_state.h"

namespace {

using plenvor::clap::Saved;

// The pointer looks into r, so r must outlive it; null means the text was refused.
const Saved* as_saved(const plenvor::Result<Saved>& r) { return r ? &*r : nullptr; }
// A success holds no error to read, so a fixed text stands in, one that matches no refusal start
// in the table below.
std::string message_of(const plenvor::Result<Saved>& r) {
  return r ? std::string("(accepted)") : r.error().message;
}

TEST(SavedState, EncodesCompactlyInRecordOrder) {
  // The params are given out of order and come out sorted by key.
  Saved s = Saved::make("com.plenvor.gate",
                        {{"threshold_db", -45.0}, {"attack_ms", 1.0}, {"sc_external", 0.0}, {"hold_ms", 0.1}},
                        std::nullopt);
  EXPECT_EQ(
      s.encode(),
      R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate","engine":"1.0.0",)"
      R"("params":{"attack_ms":1.0,"hold_ms":0.1,"sc_external":0.0,"threshold_db":-45.0},"state":null})");
  s.state = "kit \"a\"\n";
  // JSON has no infinity, so x is written as null. ReadingRules refuses a null param, so such a
  // text cannot be decoded again.
  s.params = {{"x", std::numeric_limits<double>::infinity()}, {"y", 1e300}};
  EXPECT_EQ(s.encode(),
            R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate","engine":"1.0.0",)"
            R"("params":{"x":null,"y":1e300},"state":"kit \"a\"\n"})");
}

TEST(SavedState, RoundTrip) {
  // Values must return bit for bit: 0.1 has no exact binary form, and 5e-324 is the smallest
  // positive double. The second key type, two UTF-8 bytes, must survive too.
  Saved s = Saved::make("com.plenvor.gate", {{"a", 0.1}, {"b", -3.0}, {"\xc3\xa9", 5e-324}}, "some state");
  auto back = Saved::decode(s.encode());
  ASSERT_TRUE(as_saved(back)) << message_of(back);
  EXPECT_EQ(as_saved(back)->params, s.params);
  EXPECT_EQ(as_saved(back)->state, s.state);
  EXPECT_EQ(as_saved(back)->encode(), s.encode());
}

TEST(SavedState, ReadingRules) {
  const std::string head = R"({"format":"plenvor-plugin","version":1,"plugin":"com.plenvor.gate",)";
  struct Case {
    std::string text;
    bool accepted;
    const char* message_start;  // for refusals
  };
  // Key order, spacing and unknown keys do not matter, but a repeated key, trailing text or a
  // wrong type is refused. The version must be an unsigned integer no higher than 1: 0 passes,
  // while 1.0, -1 and 2 fail, 2 with a message of its own.
  const Case cases[] = {
      {head + R"("params":{}})", true, ""},
      {head + R"("params":{},"engine":"9.9.9","comment":[1,2],"state":"x"})", true, ""},
      {R"( { "params" : { "a" : 1 } , "plugin" : "p" , "version" : 0 , "format" : "plenvor-plugin" } )", true,
       ""},
      {head + R"("params":{},"state":null})", true, ""},
      {head + R"("params":{"a":null}})", false, "not an Plenvor plugin state: "},
      {head + R"("params":{"a":"1"}})", false, "not an Plenvor plugin state: "},
      {head + R"("params":[]})", false, "not an Plenvor plugin state: "},
      {head + R"("params":{},"state":5})", false, "not an Plenvor plugin state: "},
      {head + R"("params":{},"engine":1})", false, "not an Plenvor plugin state: "},
      {head + R"("params":{}} x)", false, "not an Plenvor plugin state: "},
      {head + R"("params":{},"plugin":"com.plenvor.gate"})", false, "not an Plenvor plugin state: "},
      {R"({"format":"plenvor-plugin","version":1,"params":{}})", false,
       "not an Plenvor plugin state: missing field `plugin`"},
      {R"({"format":"plenvor-plugin","version":1.0,"plugin":"p","params":{}})", false,
       "not an Plenvor plugin state: "},
      {R"({"format":"plenvor-plugin","version":-1,"plugin":"p","params":{}})", false,
       "not an Plenvor plugin state: "},
      {R"({"format":"plenvor-plugin","version":2,"plugin":"p","params":{}})", false,
       "state version 2 is newer than this plugin (1)"},
      {R"({"format":"other","version":1,"plugin":"p","params":{}})", false, "unknown state format 'other'"},
      {"", false, "not an Plenvor plugin state: "},
      {"[]", false, "not an Plenvor plugin state: "},
      {"\x01\xff\xfe garbage", false, "not an Plenvor plugin state: "},
      {head, false, "not an Plenvor plugin state: "},
  };
  for (const auto& c : cases) {
    auto r = Saved::decode(c.text);
    if (c.accepted) {
      EXPECT_TRUE(as_saved(r)) << c.text << " -> " << message_of(r);
    } else {
      ASSERT_FALSE(as_saved(r)) << c.text;
      EXPECT_TRUE(message_of(r).starts_with(c.message_start)) << c.text << " -> " << message_of(r);
    }
  }
}

TEST(SavedState, AbsentOptionalKeys) {
  // An absent engine reads as an empty string but an absent state as nullopt, and version 0 is
  // kept as read, not raised to 1.
  auto r = Saved::decode(R"({"format":"plenvor-plugin","version":0,"plugin":"p","params":{"a":2.5}})");
  ASSERT_TRUE(as_saved(r)) << message_of(r);
  EXPECT_EQ(as_saved(r)->engine, "");
  EXPECT_EQ(as_saved(r)->state, std::nullopt);
  EXPECT_EQ(as_saved(r)->version, 0u);
  EXPECT_EQ(as_saved(r)->params.at("a"), 2.5);
}

}  // namespace
