// The slicer's state record: its compact JSON form, what reading accepts, and the hostile texts
// that give the default record.
#include <gtest/gtest.h>

#include <string>

#include "dsp/chop/state.h"

namespace {

using plenvor::dsp::chop::Slice;
using plenvor::dsp::chop::State;

TEST(ChopState, EncodesOnlyWhatDiffersFromTheDefaults) {
  State st;
  st.from = "take";
  st.how = "notes";
  Slice plain = Slice::of(0.5, 1.25);
  Slice full{1.5, 2.0, 61.3f, 0.0f, 0.0f, true, ""};
  Slice named{2.0, 2.5, std::nullopt, -3.5f, 0.1f, false, "hey"};
  st.slices = {plain, full, named};
  // A null source is written out, while a slice's default fields are left out: `full` loses its
  // zero gain, zero tune and empty name. Floats take their short form, 61.3 rather than the digits
  // of the nearest double.
  EXPECT_EQ(*State::encode(st),
            R"({"source":null,"from":"take","how":"notes","slices":[{"s":0.5,"e":1.25},)"
            R"({"s":1.5,"e":2.0,"pitch":61.3,"rev":true},{"s":2.0,"e":2.5,"gain_db":-3.5,"tune":0.1,"name":"hey"}]})");
  st.source = "/x/a.wav";
  const State back = State::parse(*State::encode(st));
  EXPECT_EQ(back, st);
  EXPECT_FALSE(State::parse(R"({"source":null})").source.has_value());
}

TEST(ChopState, ReadsObjectsAndPositionalArrays) {
  // Unknown keys are skipped whatever they hold. A slice array runs s, e, pitch, gain_db, tune,
  // rev, name; the first two are enough, and null stands for no pitch.
  const State st = State::parse(R"({"extra":[1,{"a":2}],"slices":[[0,1],[1,2,null,3,-1,true,"n"]],"how":"grid"})");
  ASSERT_EQ(st.slices.size(), 2u);
  EXPECT_EQ(st.how, "grid");
  EXPECT_EQ(st.slices[1], (Slice{1.0, 2.0, std::nullopt, 3.0f, -1.0f, true, "n"}));
  // As an array the record itself runs source, from, how, slices, and its slices may still be
  // objects.
  const State positional = State::parse(R"(["/a.wav","A","notes",[{"s":0,"e":0.5,"pitch":null}]])");
  EXPECT_EQ(positional.source, "/a.wav");
  EXPECT_EQ(positional.slices.size(), 1u);
}

TEST(ChopState, UnreadableTextsGiveTheDefaultRecord) {
  // One bad field discards the whole record, not just its slice. Repeated keys, missing times and
  // wrong types all count, and so does a gain of 1e300, which is a valid double but too large for
  // a float.
  const char* texts[] = {
      "",
      "{",
      R"({"slices":[{"s":0.5}]})",
      R"({"from":"a","from":"b"})",
      R"({"slices":[{"s":0,"e":1,"s":2}]})",
      R"({"source":5})",
      R"({"slices":{"s":0,"e":1}})",
      R"({"slices":[[0]]})",
      R"({"slices":[{"s":"0","e":1}]})",
      R"({"slices":[{"s":0,"e":1,"gain_db":1e300}]})",
      R"({"slices":[{"s":0,"e":1,"rev":1}]})",
      "[1,2,3,4,5]",
      "null",
  };
  for (const char* text : texts) EXPECT_EQ(State::parse(text), State{}) << text;
  EXPECT_EQ(State::parse(std::nullopt), State{});
}

TEST(ChopState, KeepsOutOfOrderAndHugeTimesForThePlayerToBound) {
  // Readers do not enforce the writers' invariants; the processor bounds what it plays.
  const State st = State::parse(R"({"slices":[{"s":2,"e":1},{"s":-5,"e":1e308}]})");
  ASSERT_EQ(st.slices.size(), 2u);
  // Times are doubles, so 1e308 survives reading where a gain of that size would not.
  EXPECT_EQ(st.slices[1].e, 1e308);
}

}  // namespace
