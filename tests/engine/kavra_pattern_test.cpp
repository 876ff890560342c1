// The analog synthesizer's step patterns and modulation rows over a parameter map: the pattern
// grammar with its messages, writing and reading steps back, and routing rows by name.
#include <gtest/gtest.h>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"

namespace {

using namespace plenvor;
using namespace plenvor::dsp::kavra;
using json::Value;

// Takes step patterns and modulation rows through a plain parameter map. Pattern text is parsed
// into steps, the steps are written to the seq_ entries, and the text read back is compared, so
// one expectation covers parser, writer and reader. The row tests begin with defaults(), send JSON
// requests to set_mod and read the numbered mod entries back by name. Messages are compared whole,
// so a new wording or choice name must be changed here too.
constexpr const char* NOT_A_STEP =
    "' is not a step: a semitone number (0, 12, -5) or r for a rest, with ! accent, / glide, ~ tie";

// The fresh map shows what is stored rather than what the parser returned, so a limit applied on
// either side shows up here.
std::string steps_text(const std::vector<seq::Step>& steps) {
  dsp::ParamMap map;
  patch::set_pattern(map, steps);
  return patch::pattern_text(map);
}

TEST(KavraPattern, GrammarAndMessages) {
  struct Case {
    std::string text;
    std::string written;  // the pattern text it stores, or the message
  };
  // Small excess is clamped (30 becomes 24), but 99999999999 is refused as no step. One plus is
  // dropped before a sign, so +-5 is -5, while --5 fails. Marks come back in the order ! / ~
  // whatever order they were typed in, and rests keep them. The last case has 17 words and a bad
  // x: the count is reported first.
  const Case cases[] = {
      {"0 3 5 7 r 12! 10/ 7~", "0 3 5 7 r 12! 10/ 7~"},
      {"30 -99", "24 -24"},
      {"+-5 ++7 -0", "-5 7 0"},
      {"5!/~ 3~/! rest~ R . _ - r!", "5!/~ 3!/~ r~ r r r r r!"},
      {" \t0\n\u00a03\u20037 ", "0 3 7"},  // no-break and em spaces separate steps too
      {"0,3", "'0,3" + std::string(NOT_A_STEP)},
      {"!", "'!" + std::string(NOT_A_STEP)},
      {"0 +/", "'+/" + std::string(NOT_A_STEP)},
      {"Rest", "'Rest" + std::string(NOT_A_STEP)},
      {"--5", "'--5" + std::string(NOT_A_STEP)},
      {"3x", "'3x" + std::string(NOT_A_STEP)},
      {"99999999999", "'99999999999" + std::string(NOT_A_STEP)},
      {"", "the pattern is empty"},
      {" \u3000\t", "the pattern is empty"},
      {"0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "a pattern has at most 16 steps"},
      {"0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 x y", "a pattern has at most 16 steps"},
  };
  for (const Case& c : cases) {
    const auto steps = patch::parse_pattern(c.text);
    EXPECT_EQ(steps ? steps_text(*steps) : steps.error().message, c.written) << c.text;
  }
}

TEST(KavraPattern, WritingResetsTheStepsPastTheLength) {
  dsp::ParamMap map;
  // Fills all sixteen steps with note 5 and set flags, so the zeros checked past step 8 must come
  // from the second write.
  patch::set_pattern(map, std::vector<seq::Step>(16, seq::Step{5, false, true, true, true}));
  patch::set_pattern(map, *patch::parse_pattern("0 3 5 7 r 12! 10/ 7~"));
  EXPECT_EQ(map.at("seq_length"), 8);
  EXPECT_EQ(map.at("seq_s5_on"), 0);
  EXPECT_EQ(map.at("seq_s6_accent"), 1);
  EXPECT_EQ(map.at("seq_s6_note"), 12);
  EXPECT_EQ(map.at("seq_s7_glide"), 1);
  EXPECT_EQ(map.at("seq_s8_tie"), 1);
  for (int n = 9; n <= 16; ++n) {
    const std::string p = "seq_s" + std::to_string(n) + "_";
    EXPECT_EQ(map.at(p + "note") + map.at(p + "tie") + map.at(p + "accent") + map.at(p + "glide"), 0) << n;
    // A cleared step is a sounding note 0, not a rest, which is also how a missing step reads.
    EXPECT_EQ(map.at(p + "on"), 1) << n;
  }
  // An empty list still stores length 1, the lowest a pattern can have.
  patch::set_pattern(map, {});
  EXPECT_EQ(map.at("seq_length"), 1);
}

TEST(KavraPattern, ReadingRoundsTheLengthAndSaturatesNotes) {
  // Length 0.4 rounds to 0 and is raised to 1. Reading lets notes go up to 127, past the 24 that
  // typed text is held to.
  dsp::ParamMap map{{"seq_length", 0.4}, {"seq_s1_note", 300}, {"seq_s1_on", 0.6}};
  EXPECT_EQ(patch::pattern_text(map), "127");
  map["seq_length"] = 16.6;
  EXPECT_EQ(patch::steps_of(map).size(), 16u);
  // An "on" of exactly 0.5 reads as a rest, though 0.6 above sounded. Step 3 has no entries and
  // reads as 0.
  map = {{"seq_length", 2.5}, {"seq_s1_note", -2.5}, {"seq_s2_on", 0.5}, {"seq_s2_note", 7}};
  EXPECT_EQ(patch::pattern_text(map), "-3 r 0") << "2.5 steps round away from zero to 3";
  EXPECT_EQ(patch::pattern_text({}), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  // A rest keeps no note through the text.
  EXPECT_EQ(steps_text(*patch::parse_pattern(patch::pattern_text(map))), "-3 r 0");
}

// The looked-up index is dereferenced unchecked, so n and field must form a real name such as
// mod2_wheel.
double row(const dsp::ParamMap& map, int n, const char* field) {
  return value(map, *index("mod" + std::to_string(n) + "_" + field));
}

TEST(KavraModRows, RoutesReusesClearsAndRefuses) {
  dsp::ParamMap map = defaults();
  // Lands in row 2 because the defaults already use row 1.
  ASSERT_TRUE(patch::set_mod(map, Value{{"from", "lfo2"}, {"to", "cutoff"}, {"amount", 0.3}, {"wheel", true}}));
  // Choices are stored as list positions with none at 0: lfo2 is 2, cutoff is 3.
  EXPECT_EQ(row(map, 2, "src"), 2);
  EXPECT_EQ(row(map, 2, "dst"), 3);
  EXPECT_EQ(row(map, 2, "amount"), 0.3);
  EXPECT_EQ(row(map, 2, "wheel"), 1);
  // The same route again changes that row; a wheel left out keeps the row's wheel.
  ASSERT_TRUE(patch::set_mod(map, Value{{"from", "LFO 2"}, {"to", "cutoff"}, {"amount", 3}}));
  EXPECT_EQ(row(map, 2, "amount"), 1);
  EXPECT_EQ(row(map, 2, "wheel"), 1);
  // Row 3 still being empty shows that the repeated route took no second row.
  EXPECT_EQ(row(map, 3, "src"), 0);
  ASSERT_TRUE(patch::set_mod(map, Value{{"from", "lfo2"}, {"to", "cutoff"}, {"amount", 0}}));
  for (const char* field : {"src", "dst", "amount", "wheel"}) EXPECT_EQ(row(map, 2, field), 0) << field;
  // A row whose amount is 0 is free even with its route still set.
  map["mod1_amount"] = 0;
  ASSERT_TRUE(patch::set_mod(map, Value{{"from", "velocity"}, {"to", "amp"}, {"amount", -2}, {"wheel", false}}));
  // Rows 1 and 2 are both free by now, and the lower one is taken.
  EXPECT_EQ(row(map, 1, "src"), 7);
  EXPECT_EQ(row(map, 1, "amount"), -1);
  EXPECT_EQ(row(map, 1, "wheel"), 0);
}

TEST(KavraModRows, Messages) {
  // Six different sources to resonance (4) fill the matrix without repeating a route.
  dsp::ParamMap busy = defaults();
  const char* sources[] = {"lfo1", "lfo2", "osc3", "filter_env", "amp_env", "noise"};
  for (int n = 1; n <= 6; ++n) {
    busy["mod" + std::to_string(n) + "_src"] = *enum_value(*index("mod1_src"), sources[n - 1]);
    busy["mod" + std::to_string(n) + "_dst"] = 4;
    busy["mod" + std::to_string(n) + "_amount"] = 0.1;
  }
  const std::string full = "all six modulation rows are in use; set one's amount to 0 to free it";
  // The cases fix the order of the checks: 'from' and 'to' present, then their names, then the
  // amount, then a free row. A new route with amount 0 is still refused when full.
  const std::pair<Value, std::string> cases[] = {
      {Value("lfo1"), "each mod needs 'from'"},
      {Value::object(), "each mod needs 'from'"},
      {Value{{"from", 1}, {"to", "cutoff"}, {"amount", 1}}, "each mod needs 'from'"},
      {Value{{"from", "nowhere"}}, "each mod needs 'to'"},
      {Value{{"from", "nowhere"}, {"to", "cutoff"}},
       "'nowhere' is not a choice for mod1_src. Use one of: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, "
       "velocity, keytrack, modwheel, aftertouch"},
      {Value{{"from", "lfo1"}, {"to", "sideways"}, {"amount", 1}},
       "'sideways' is not a choice for mod1_dst. Use one of: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, "
       "amp, drive"},
      {Value{{"from", "lfo1"}, {"to", "cutoff"}, {"amount", "0.5"}}, "each mod needs 'amount' (-1 to 1)"},
      {Value{{"from", "lfo1"}, {"to", "cutoff"}}, "each mod needs 'amount' (-1 to 1)"},
      {Value{{"from", "velocity"}, {"to", "cutoff"}, {"amount", 0.5}}, full},
      {Value{{"from", "velocity"}, {"to", "cutoff"}, {"amount", 0}}, full},
  };
  for (const auto& [request, message] : cases) {
    dsp::ParamMap map = busy;
    const Status s = patch::set_mod(map, request);
    EXPECT_EQ(s ? "" : s.error().message, message) << request.dump();
    // A refused request must leave the map exactly as it was.
    EXPECT_EQ(map, busy) << request.dump();
  }
  // A busy matrix still takes a change of a route it holds.
  EXPECT_TRUE(patch::set_mod(busy, Value{{"from", "noise"}, {"to", "resonance"}, {"amount", 0}}));
  EXPECT_EQ(row(busy, 6, "src"), 0);
}

}  // namespace
