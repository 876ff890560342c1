/*
 * Checks the table of built-in processors: ids are unique, parameter defaults lie within their
 * ranges, lookup treats spelling as listed, and the instrument flag sits on the right rows. Tests
 * over the whole table walk builtin_rows; those on single ids go through builtin_info.
 */
#include <gtest/gtest.h>

#include <set>

#include "dsp/registry.h"

namespace {

using plenvor::dsp::builtin_info;
using plenvor::dsp::builtin_rows;

TEST(Registry, EveryRowIsFoundByItsOwnId) {
  std::set<std::string_view> ids;
  for (const auto* row : builtin_rows()) {
    EXPECT_TRUE(ids.insert(row->id).second) << row->id;
    // Compares addresses, so lookup must return the very row held in the table, not an equal copy.
    EXPECT_EQ(builtin_info(row->id), row) << row->id;
    for (const auto& p : row->params) {
      EXPECT_LE(p.min, p.max) << row->id << "." << p.name;
      EXPECT_GE(p.def, p.min) << row->id << "." << p.name;
      EXPECT_LE(p.def, p.max) << row->id << "." << p.name;
    }
  }
  EXPECT_EQ(ids.size(), 46u);
}

TEST(Registry, Lookup) {
  struct Case {
    const char* id;
    const char* want;  // id of the row found, or null
  };
  // The name sunfell finds kavra in all three letter cases tried, while Kavra and Gate find
  // nothing; a trailing space or a shortened id fails too.
  const Case cases[] = {
      {"gate", "gate"},   {"sunfell", "kavra"}, {"SunFell", "kavra"},   {"SUNFELL", "kavra"},
      {"kavra", "kavra"}, {"Kavra", nullptr},   {"Gate", nullptr},      {"sunfell ", nullptr},
      {"", nullptr},      {"ott", "ott"},       {"lindell", "lindell"}, {"distortion", "distortion"},
      {"click", "click"}, {"gat", nullptr},
  };
  for (const auto& c : cases) {
    const auto* row = builtin_info(c.id);
    if (!c.want) {
      EXPECT_EQ(row, nullptr) << c.id;
    } else {
      ASSERT_NE(row, nullptr) << c.id;
      EXPECT_EQ(row->id, c.want);
    }
  }
}

TEST(Registry, GateRow) {
  const auto* gate = builtin_info("gate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->name, "Gate");
  EXPECT_TRUE(gate->help.starts_with("Noise gate / expander. "));
  EXPECT_FALSE(gate->instrument);
  ASSERT_EQ(gate->params.size(), 5u);
  EXPECT_EQ(gate->params[0].name, "threshold_db");
  EXPECT_EQ(gate->params[4].name, "release_ms");
}

TEST(Registry, InstrumentFlags) {
  const std::set<std::string_view> instruments = {"synth", "ulvo",    "drums", "tonnell",
                                                  "chop",  "sampled", "kavra", "click"};
  // Works both ways: a listed row must carry the flag and an unlisted one must not.
  for (const auto* row : builtin_rows())
    EXPECT_EQ(row->instrument, instruments.count(row->id) == 1) << row->id;
}

}  // namespace
