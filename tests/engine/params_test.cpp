/*
 * Exercises the maps from parameter name to value that processors are configured with, mostly
 * against the gate's defaults. The tests follow a value along its way: defaults looked up by id,
 * incoming values merged with range limits, whole maps copied, and single values read back as
 * float or as a choice. Two threads run through them: what a map holds after a failed or partial
 * operation, and which operations must not allocate once the names are in place.
 */
#include "dsp/params.h"
#include "dsp/param_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "support/alloc_guard.h"

namespace {

using plenvor::dsp::assign_params;
using plenvor::dsp::default_params;
using plenvor::dsp::get;
using plenvor::dsp::merge_params;
using plenvor::dsp::ParamBuf;
using plenvor::dsp::ParamMap;

const ParamMap GATE_DEFAULTS = {
    {"attack_ms", 1.0},    {"hold_ms", 60.0},       {"range_db", -40.0},
    {"release_ms", 120.0}, {"threshold_db", -45.0},
};
// The names come in a different order from the map's alphabetical one, so this text cannot be
// rebuilt by walking GATE_DEFAULTS.
constexpr const char* GATE_VALID = "Valid: threshold_db, range_db, attack_ms, hold_ms, release_ms";

TEST(DefaultParams, RegistryRows) {
  EXPECT_EQ(default_params("gate"), GATE_DEFAULTS);
  // A known id may also give an empty map, so an empty result does not tell a caller that the id
  // is unknown.
  EXPECT_EQ(default_params("ulvo"), ParamMap{});
  EXPECT_EQ(default_params("nope"), ParamMap{});
  EXPECT_EQ(default_params("Gate"), ParamMap{});  // lookup is case-sensitive
}

TEST(MergeParams, ClampsEachValueToItsRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double value, want;
  };
  const Case cases[] = {
      {"threshold_db", 10, 0}, {"threshold_db", -100, -80}, {"threshold_db", -12.5, -12.5},
      {"attack_ms", 0, 0.1},   {"release_ms", inf, 1000},   {"hold_ms", -inf, 0},
  };
  for (const auto& c : cases) {
    ParamMap map = GATE_DEFAULTS;
    // The merge succeeds even when it has to limit a value: -100 becomes -80, and the infinities
    // land on the ends of their ranges. Comparing the whole map also shows that no other entry
    // moved.
    ASSERT_TRUE(merge_params("gate", map, {{c.name, c.value}}).ok()) << c.name;
    ParamMap want = GATE_DEFAULTS;
    want[c.name] = c.want;
    EXPECT_EQ(map, want) << c.name << " = " << c.value;
  }
}

TEST(MergeParams, InsertsAbsentNamesAndLetsNaNThrough) {
  ParamMap map;
  ASSERT_TRUE(merge_params("gate", map, {{"hold_ms", std::nan("")}, {"range_db", -20}}).ok());
  ASSERT_EQ(map.size(), 2u);
  // NaN never equals itself, so it needs its own check instead of a map comparison. Range limits
  // do not stop it, and code reading the map has to expect it.
  EXPECT_TRUE(std::isnan(map.at("hold_ms")));
  EXPECT_EQ(map.at("range_db"), -20);
}

TEST(MergeParams, UnknownNameStopsInMapOrder) {
  struct Case {
    ParamMap incoming;
    ParamMap want;  // the map after the failed merge
  };
  const Case cases[] = {
      // "attack_ms" sorts before "bogus", so it is merged first.
      {{{"attack_ms", 5}, {"bogus", 1}}, {{"attack_ms", 5}}},
      // "aaa" sorts first: nothing is merged.
      {{{"aaa", 1}, {"attack_ms", 5}}, {}},
  };
  // A failed merge is not rolled back: values that sort before the unknown name stay in the map. A
  // caller that needs all or nothing must merge into a copy.
  for (const auto& c : cases) {
    ParamMap map;
    auto status = merge_params("gate", map, c.incoming);
    const char* bad = c.incoming.begin()->first == "aaa" ? "aaa" : "bogus";
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, std::string("'gate' has no parameter '") + bad + "'. " + GATE_VALID);
    EXPECT_EQ(map, c.want);
  }
}

TEST(MergeParams, UnknownIdChangesNothing) {
  for (const char* id : {"nope", "GATE", ""}) {
    ParamMap map = GATE_DEFAULTS;
    auto status = merge_params(id, map, {{"threshold_db", -10}});
    ASSERT_FALSE(status.ok()) << id;
    EXPECT_EQ(status.error().message, "unknown builtin '" + std::string(id) + "'");
    EXPECT_EQ(map, GATE_DEFAULTS);
  }
}

// The EQ's own merge migrates a map of its earlier layout even when nothing comes in (see the EQ's
// parameter operations); every other row leaves the map alone.
TEST(MergeParams, EmptyIncomingSucceedsForAnyRow) {
  // The entry belongs to none of these rows, which shows that only incoming names are checked, not
  // those already in the map.
  ParamMap map = {{"anything", 3.0}};
  for (const char* id : {"gate", "compressor", "kavra", "sunfell", "ulvo"}) {
    EXPECT_TRUE(merge_params(id, map, {}).ok()) << id;
    EXPECT_EQ(map, (ParamMap{{"anything", 3.0}})) << id;
  }
}

TEST(AssignParams, MakesTheTargetEqualTheSource) {
  struct Case {
    const char* what;
    ParamMap target, source;
  };
  const Case cases[] = {
      {"same names", {{"a", 1}, {"b", 2}}, {{"a", 10}, {"b", 20}}},
      {"same size, one other name", {{"a", 1}, {"b", 2}}, {{"a", 10}, {"c", 30}}},
      {"smaller source", {{"a", 1}, {"b", 2}}, {{"b", 20}}},
      {"larger source", {{"a", 1}}, {{"a", 10}, {"b", 20}}},
      {"empty source", {{"a", 1}}, {}},
      {"empty target", {}, {{"a", 10}}},
      {"both empty", {}, {}},
  };
  // Each case is copied because assign_params writes to its target and the table is const.
  for (auto c : cases) {
    assign_params(c.target, c.source);
    EXPECT_EQ(c.target, c.source) << c.what;
  }
}

TEST(AssignParams, SameNamesAllocateNothingAndKeepTheNodes) {
  ParamMap target = GATE_DEFAULTS;
  ParamMap source = GATE_DEFAULTS;
  for (auto& [name, value] : source) value += 1.0;
  const double* attack = &target.at("attack_ms");
  EXPECT_NO_ALLOC(assign_params(target, source));
  EXPECT_EQ(target, source);
  // An unchanged address means the value was overwritten in its existing node, so pointers to
  // entries stay valid when the names match.
  EXPECT_EQ(&target.at("attack_ms"), attack);
}

TEST(ParamBuf, FillHoldsExactlyTheGivenEntries) {
  ParamBuf buf;
  buf.fill({{"ratio", 4}, {"attack_ms", 10}, {"ratio", 8}});  // the later value of a repeated name
  EXPECT_EQ(buf.map, (ParamMap{{"attack_ms", 10}, {"ratio", 8}}));
  buf.fill({{"mix", 1}, {"attack_ms", 3}});  // same size, one other name
  EXPECT_EQ(buf.map, (ParamMap{{"attack_ms", 3}, {"mix", 1}}));
  // Same size, every name present, but one named twice: "mix" must not survive.
  buf.fill({{"attack_ms", 5}, {"attack_ms", 6}});
  // Two entries came in and the map held two, with every incoming name present, so comparing sizes
  // and looking up names is not enough to spot the leftover.
  EXPECT_EQ(buf.map, (ParamMap{{"attack_ms", 6}}));
  buf.fill({});
  EXPECT_EQ(buf.map, ParamMap{});
}

TEST(ParamBuf, RefillWithTheSameNamesAllocatesNothing) {
  ParamBuf buf;
  buf.fill({{"threshold_db", -20}, {"ratio", 4}, {"attack_ms", 10}, {"makeup_db", 0}});
  double threshold = -30;
  // The names arrive in another order than in the first fill, which must not matter. The first
  // fill stays outside the guard because it has to create the entries.
  EXPECT_NO_ALLOC(buf.fill({{"attack_ms", 3}, {"ratio", 8}, {"threshold_db", threshold}, {"makeup_db", 2}}));
  EXPECT_EQ(buf.map, (ParamMap{{"attack_ms", 3}, {"makeup_db", 2}, {"ratio", 8}, {"threshold_db", -30}}));

  ParamBuf empty;
  EXPECT_NO_ALLOC(empty.fill({}));
  EXPECT_TRUE(empty.map.empty());
}

TEST(Get, ValueNarrowedOrFallback) {
  const ParamMap map = {{"x", 0.1}, {"big", 1e300}};
  EXPECT_EQ(get(map, "x", 7.0f), 0.1f);
  EXPECT_EQ(get(map, "missing", 7.0f), 7.0f);
  // A value too large for float comes back as infinity; it is neither limited nor replaced by the
  // fallback.
  EXPECT_EQ(get(map, "big", 0.0f), std::numeric_limits<float>::infinity());
  EXPECT_NO_ALLOC(get(map, "x", 0.0f));
}

}  // namespace

// An absent value takes the list's default of 2. Otherwise 2.5 gives 3, where rounding halves to
// even would give 2, and -0.5 rounds to -1 and is then held at 0. The 1e30 case needs the limit
// applied before the conversion to int, which could not hold it, and NaN has to end at 0.
TEST(ParamValues, ChoiceRoundsHalfAwayFromZeroThenHolds) {
  static constexpr plenvor::dsp::ParamSpec LIST[] = {{"mode", "enum", "", 0.0, 3.0, 2.0}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> value;
    int want;
  };
  const Case cases[] = {{std::nullopt, 2}, {0.49, 0}, {0.5, 1}, {2.5, 3},  {-0.5, 0},
                        {-7.0, 0},         {3.4, 3},  {9.0, 3}, {1e30, 3}, {nan, 0}};
  for (const auto& c : cases) {
    plenvor::dsp::ParamMap map;
    if (c.value) map["mode"] = *c.value;
    EXPECT_EQ(plenvor::dsp::ParamValues(map, LIST).choice(0, 0, 3), c.want) << (c.value ? *c.value : -1);
  }
}
