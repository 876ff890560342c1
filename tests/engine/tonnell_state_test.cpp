// The drum-kit sampler's state record: reading and writing against Python's json, the rules that
// keep overrides minimal, field names and their aliases, and hostile state texts.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dsp/tonnell/state/state.h"

namespace plenvor::dsp::tonnell::state {
namespace {

TEST(TonnellState, ReadAndWriteMatchPythonJson) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/tonnell_state_python.txt");
  ASSERT_TRUE(in) << "tests/data/tonnell_state_python.txt";
  std::string line;
  size_t cases = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos);
    const std::string input = line.substr(0, tab), wanted = line.substr(tab + 1);
    const State s = State::parse(input);
    EXPECT_EQ(s.encode().value_or("<none>"), wanted) << input;
    // Written text reads back to the same record and writes the same bytes again.
    EXPECT_EQ(State::parse(wanted), s);
    EXPECT_EQ(State::parse(wanted).encode().value_or("<none>"), wanted);
    ++cases;
  }
  EXPECT_GE(cases, 4u);
}

TEST(TonnellState, UnreadableTextsGiveTheEmptyState) {
  const std::optional<std::string_view> texts[] = {
      std::nullopt, "", "not json", R"({"raw": 1})", "{}", R"({"pads": {"x": {}}})",
      R"({"samples": [{"note": 36}]})", R"({"kit": "a", "kit": "b"})", R"({"raw": true} trailing)",
      R"({"pads": {"256": {"pan": 1}}})", "{\"kit\": \"\xff\xfe\"}", R"({"pads": {"36": {"pan": "left"}}})",
  };
  for (const auto& text : texts) {
    const State s = State::parse(text);
    EXPECT_EQ(s, State{}) << (text ? *text : "<none>");
    EXPECT_FALSE(s.encode().has_value());
  }
}

TEST(TonnellState, HostileTextsStayBounded) {
  // Pad entries given many times over collapse onto at most 256 notes; unknown keys are skipped.
  auto pads = [](int entries) {
    std::string text = R"({"future": {"x": [1, 2]}, "pads": {)";
    for (int i = 0; i < entries; ++i) text += (i ? ",\"" : "\"") + std::to_string(i % 256) + R"(":{})";
    return text + "}}";
  };
  const State many = State::parse(pads(200000));
  EXPECT_EQ(many.pads.size(), 256u);
  // A million of them is past the size of any state a sampler writes, and refused.
  EXPECT_EQ(State::parse(pads(1000000)), State{});
  // A million assignments are refused whole, as any text beyond the limits.
  std::string assigns = R"({"samples": [)";
  for (int i = 0; i < 1000000; ++i) assigns += std::string(i ? "," : "") + R"({"note":36,"file":"a.wav"})";
  assigns += "]}";
  EXPECT_EQ(State::parse(assigns), State{});
  EXPECT_EQ(State::parse(std::string(MAX_STATE_BYTES + 1, ' ')), State{});
  // Huge numbers are kept as written (the sampler takes them at the ends of the fields' ranges).
  const State big = State::parse(R"({"pads": {"36": {"tune_st": 1e308, "attack_ms": -1e308}}})");
  ASSERT_EQ(big.pads.count(36), 1u);
  EXPECT_EQ(big.pads.at(36).at("tune_st"), 1e308);
}

TEST(TonnellState, OverridesStayMinimal) {
  const PadValues defaults = pad_defaults();
  struct Case {
    const char* field;
    double value;
    std::optional<double> stored;
  };
  const Case cases[] = {
      {"decay_ms", 50000, std::nullopt}, {"decay_ms", 500, 500}, {"gated", 0.6, 1},
      {"choke", 2.5, 3},                 {"choke", -1.5, std::nullopt}, {"sat_type", 7, 3},
      {"level_db", -3.2, -3.2},
  };
  for (const Case& c : cases) {
    State s;
    const size_t row = *field(c.field);
    s.set_pad_on(36, row, c.value, defaults[row]);
    if (!c.stored) {
      EXPECT_TRUE(s.pads.empty()) << c.field << " " << c.value;
    } else {
      EXPECT_EQ(s.pads.at(36).at(c.field), *c.stored) << c.field << " " << c.value;
    }
  }
  State s;
  s.set_pad_on(36, LEVEL_DB, -6, 0);
  s.set_pad_on(36, PAN, 0.5, 0);
  s.set_pad_on(36, LEVEL_DB, 1e-10, 0);  // within 1e-9 of the kit's value: the override goes
  EXPECT_EQ(s.pads.at(36).count("level_db"), 0u);
  s.set_pad_on(36, PAN, 0, 0);
  EXPECT_TRUE(s.pads.empty());
  s.set_mic_on("OH", 2, 0.4, 1);
  EXPECT_EQ(s.mics.at("OH").at("mute"), 0.0);
  s.set_mic_on("OH", 2, 0.4, 0);
  EXPECT_TRUE(s.mics.empty());
}

TEST(TonnellState, OverridesApplyByExactName) {
  const State s = State::parse(R"({"pads": {"36": {"gain": 6, "pan": 2, "nothing": 1}}, "mics": {"OH": {"pan": -1, "x": 4}}})");
  const PadValues v = s.pad_over(36, pad_defaults());
  EXPECT_EQ(v[LEVEL_DB], 0.0);  // "gain" is an alias, not the field's name
  EXPECT_EQ(v[PAN], 2.0);       // unclamped
  EXPECT_EQ(s.pad_over(37, pad_defaults()), pad_defaults());
  EXPECT_EQ(s.mic_over("OH", MicValues{-3, 0, 0}), (MicValues{-3, -1, 0}));
  EXPECT_EQ(s.mic_over("oh", MicValues{-3, 0, 0}), (MicValues{-3, 0, 0}));
}

TEST(TonnellState, FieldNamesAndAliases) {
  const std::pair<const char*, std::optional<size_t>> cases[] = {
      {"  Gain ", LEVEL_DB}, {"LP", LOWPASS_HZ}, {"low_cut", HIGHPASS_HZ}, {"rr", HIT},
      {"level_db", LEVEL_DB}, {"volume db", std::nullopt}, {"EQ_MID2_Q", EQ_MID2_Q}, {"", std::nullopt},
  };
  for (const auto& [name, row] : cases) {
    EXPECT_EQ(field(name), row) << name;
  }
  for (size_t i = 0; i < PAD_COUNT; ++i) {
    EXPECT_EQ(field(PAD_FIELDS[i].name), i);
  }
}

}  // namespace
}  // namespace plenvor::dsp::tonnell::state
