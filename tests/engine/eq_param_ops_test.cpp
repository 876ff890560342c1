// The EQ's parameter operations: put, merging (through merge_params), adding a band and converting
// maps of the earlier layout.
#include "dsp/eq/param_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "dsp/eq/eq_params.h"
#include "dsp/params.h"

namespace {

using namespace plenvor::dsp::eq;
using plenvor::dsp::merge_params;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ParamSpec;

// Drives the functions that change an EQ parameter map and compares the map afterwards. A merge
// first brings the stored map to the full present layout, then takes the incoming entries: bN_
// keys go to their band, while hp_, lp_, ls_ and hs_ keys of the earlier layout are given a band
// that acts as that cut or shelf. put shapes a single value, init_band resets a band for a type,
// add_band fills the first band that is off, and migrate converts a whole map. A full map has 244
// entries, each within its range.
constexpr double BUTTERWORTH_Q = 0.7071067811865476;

// Takes the band number as it stands in the name, from 1, while put and init_band take an index
// from 0.
std::string key(int band, const char* field) { return "b" + std::to_string(band) + "_" + field; }

// A full map with the given bands on, each a bell.
ParamMap with_bands_on(std::initializer_list<int> bands) {
  // Only the switches are set here; the bands are bells because that is the default type.
  ParamMap map = defaults();
  for (int b : bands) map[key(b, "on")] = 1;
  return map;
}

// The map after a merge into a fresh EQ (an empty stored map).
struct MergeCase {
  const char* what;
  ParamMap stored;  // before the merge
  ParamMap incoming;
  ParamMap want;  // entries the stored map must hold afterwards
  // The full message expected, or nothing when the merge must succeed.
  std::optional<std::string> error = std::nullopt;
};

void check(const MergeCase& c) {
  ParamMap stored = c.stored;
  const auto status = merge_params("eq", stored, c.incoming);
  // Turns success into an empty optional, so an unexpected error and a missing one both fail here,
  // with the message printed.
  EXPECT_EQ(status ? std::nullopt : std::optional(status.error().message), c.error) << c.what;
  for (const auto& [name, value] : c.want) {
    auto it = stored.find(name);
    ASSERT_NE(it, stored.end()) << c.what << ": " << name;
    EXPECT_EQ(it->second, value) << c.what << ": " << name;
  }
  // Holds after a failed merge too: an empty stored map is filled before the first incoming entry
  // can be refused.
  EXPECT_EQ(stored.size(), 244u) << c.what;
  for (const ParamSpec& spec : EQ_PARAMS) {
    const double v = stored.at(std::string(spec.name));
    EXPECT_TRUE(v >= spec.min && v <= spec.max) << c.what << ": " << spec.name << " = " << v;
  }
}

TEST(EqMerge, BandKeysAndGlobals) {
  // b3_gain comes before b3_on in key order, so a band can be switched on by its properties only
  // after all entries are read; otherwise an explicit off would come too late to count.
  const MergeCase cases[] = {
      {"a property switches its band on", {}, {{"b3_gain", 4}}, {{"b3_gain", 4}, {"b3_on", 1}, {"b2_on", 0}}},
      {"unless the merge sets on", {}, {{"b3_gain", 4}, {"b3_on", 0}}, {{"b3_gain", 4}, {"b3_on", 0}}},
      {"slope snapped", {}, {{"b2_slope", 30}}, {{"b2_slope", 24}, {"b2_on", 1}}},
      {"type rounded", {}, {{"b2_type", 2.6}}, {{"b2_type", 3}}},
      {"type halves away from zero",
       {},
       {{"b2_type", 2.5}, {"b2_place", 9}},
       {{"b2_type", 3}, {"b2_place", 4}}},
      {"frequency clamped", {}, {{"b2_freq", 5}, {"b9_freq", 1e9}}, {{"b2_freq", 10}, {"b9_freq", 30000}}},
      {"on shaped", {}, {{"b2_on", 0.7}, {"b5_on", 0.5}}, {{"b2_on", 1}, {"b5_on", 0}}},
      {"leading zeros", {}, {{"b01_gain", 2}, {"b0024_q", 3}}, {{"b1_gain", 2}, {"b24_q", 3}, {"b24_on", 1}}},
      {"a leading plus", {}, {{"b+7_gain", -2}}, {{"b7_gain", -2}, {"b7_on", 1}}},
      {"solo rounded", {}, {{"solo_band", 3.4}}, {{"solo_band", 3}}},
      {"scale clamped", {}, {{"scale", 5}}, {{"scale", 2}}},
      {"globals", {}, {{"auto_gain", 0.6}, {"output_db", -30}}, {{"auto_gain", 1}, {"output_db", -24}}},
      {"a non-number stores the default",
       {},
       {{"b4_gain", NAN}, {"b4_freq", NAN}, {"output_db", NAN}},
       {{"b4_gain", 0}, {"b4_freq", 80}, {"output_db", 0}, {"b4_on", 1}}},
      {"gains beyond the range",
       {},
       {{"b6_gain", 45}, {"b6_dyn_range", -31}, {"b6_dyn_thresh", -100}},
       {{"b6_gain", 30}, {"b6_dyn_range", -30}, {"b6_dyn_thresh", -90}}},
  };
  for (const auto& c : cases) check(c);
}

// Entries are taken in key order and an error stops the merge at once: earlier entries stay, and
// the bands they touched are not switched on.
TEST(EqMerge, UnknownNamesStopTheMerge) {
  // A band number may have leading zeros or one plus, but no minus, no second plus and no value
  // outside 1 to 24, even one too long for an integer. Cuts have no gain key and shelves no on
  // key.
  const MergeCase cases[] = {
      {"band 25", {}, {{"b25_gain", 1}}, {}, unknown("b25_gain")},
      {"not a name", {}, {{"x", 1}}, {}, unknown("x")},
      {"a sorts first", {}, {{"a", 1}, {"b1_gain", 3}}, {{"b1_gain", 0}}, unknown("a")},
      {"earlier entries stay, not switched on",
       {},
       {{"b2_gain", 3}, {"zz", 1}},
       {{"b2_gain", 3}, {"b2_on", 0}},
       unknown("zz")},
      {"band 0", {}, {{"b0_gain", 1}}, {}, unknown("b0_gain")},
      {"a minus", {}, {{"b-1_gain", 1}}, {}, unknown("b-1_gain")},
      {"capital field", {}, {{"b1_Gain", 1}}, {}, unknown("b1_Gain")},
      {"no field", {}, {{"b1_", 1}}, {}, unknown("b1_")},
      {"two pluses", {}, {{"b++1_gain", 1}}, {}, unknown("b++1_gain")},
      {"endless digits",
       {},
       {{"b99999999999999999999999_gain", 1}},
       {},
       unknown("b99999999999999999999999_gain")},
      {"a gain for a cut", {}, {{"lp_gain", 1}}, {}, unknown("lp_gain")},
      {"an on for a shelf", {}, {{"hs_on", 1}}, {}, unknown("hs_on")},
      {"a Q of a section", {}, {{"hp_q", 1}}, {}, unknown("hp_q")},
      {"not a section", {}, {{"hpx_freq", 1}}, {}, unknown("hpx_freq")},
  };
  for (const auto& c : cases) check(c);
  // The cases above compare with unknown() itself and would follow any change of wording, so the
  // text is spelled out once here.
  EXPECT_EQ(
      unknown("b25_gain"),
      "'eq' has no parameter 'b25_gain'. Valid: output_db, auto_gain, scale, solo_band, and for each band "
      "b1\u2026b24: bN_on, bN_type, bN_freq, bN_gain, bN_q, bN_slope, bN_place, bN_dyn_thresh, "
      "bN_dyn_range, bN_bypass (see fx_params)");
}

TEST(EqMerge, KeysOfTheEarlierLayout) {
  ParamMap two_low_cuts = with_bands_on({2, 9});
  // Type 3 is the low cut, so both bands could serve the hp_ keys and the lower one must win.
  two_low_cuts["b2_type"] = two_low_cuts["b9_type"] = 3;
  // An old key goes to the first active band of its type. Failing that, it takes its preferred
  // band (hp 4, ls 5, hs 6, lp 7), or the first band that is off if the preferred one is on with
  // another type. With 1, 2 and 6 on, hs_freq therefore lands in band 3.
  const MergeCase cases[] = {
      {"high-pass on at 100 Hz",
       {},
       {{"hp_on", 1}, {"hp_freq", 100}},
       {{"b4_type", 3}, {"b4_freq", 100}, {"b4_slope", 12}, {"b4_q", BUTTERWORTH_Q}, {"b4_on", 1}}},
      {"high-pass off: the first active low cut", two_low_cuts, {{"hp_on", 0}}, {{"b2_on", 0}, {"b9_on", 1}}},
      {"a low shelf with gain",
       {},
       {{"ls_gain", 3}},
       {{"b5_type", 1}, {"b5_freq", 120}, {"b5_gain", 3}, {"b5_on", 1}}},
      {"a flat low shelf stays off", {}, {{"ls_gain", 0}}, {{"b5_type", 1}, {"b5_freq", 120}, {"b5_on", 0}}},
      {"the first active band of the type serves",
       two_low_cuts,
       {{"hp_freq", 40}},
       {{"b2_freq", 40}, {"b4_type", 0}}},
      {"low-pass on", {}, {{"lp_on", 1}}, {{"b7_type", 4}, {"b7_freq", 18000}, {"b7_on", 1}}},
      {"preferred band on with another type: the first band off",
       with_bands_on({1, 2, 6}),
       {{"hs_freq", 9000}},
       {{"b3_type", 2}, {"b3_freq", 9000}, {"b3_on", 0}, {"b6_type", 0}}},
  };
  for (const auto& c : cases) check(c);

  ParamMap all_on =
      with_bands_on({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
  // All 24 bands are bells in use, so none can become a shelf, and band 5 must keep its type and
  // gain.
  check({"no band free",
         all_on,
         {{"ls_gain", 3}},
         {{"b5_type", 0}, {"b5_gain", 0}},
         std::string(NO_FREE_BAND)});
  EXPECT_EQ(NO_FREE_BAND, "all 24 EQ bands are in use \u2014 turn one off first (bN_on = 0)");
}

TEST(EqParamOps, PutShapesEachField) {
  struct Case {
    size_t field;
    double value, want;
  };
  // NaN gives the default for plain numbers (Q 1) but the lowest step for a slope, 6 and not the
  // default 12. Infinity is limited like any large number, so the dynamic range stops at 30.
  const Case cases[] = {
      {FIELD_ON, 0.51, 1},        {FIELD_ON, NAN, 0},       {FIELD_BYPASS, 2, 1},
      {FIELD_TYPE, -3, 0},        {FIELD_TYPE, 6.5, 7},     {FIELD_PLACE, 3.49, 3},
      {FIELD_SLOPE, 9, 6},        {FIELD_SLOPE, NAN, 6},    {FIELD_SLOPE, 200, 96},
      {FIELD_FREQ, 12.5, 12.5},   {FIELD_Q, 0, 0.05},       {FIELD_Q, NAN, 1},
      {FIELD_GAIN, -2.25, -2.25}, {FIELD_DYN_THRESH, 5, 0}, {FIELD_DYN_RANGE, INFINITY, 30},
  };
  for (const auto& c : cases) {
    ParamMap map;
    put(map, 10, c.field, c.value);
    // put writes the one entry it is asked for: it neither fills in the band nor switches it on.
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, EQ_PARAMS[band_param(10, c.field)].name);
    EXPECT_EQ(map.begin()->second, c.want) << "field " << c.field << " value " << c.value;
  }
}

TEST(EqParamOps, InitBandGivesEachTypeItsQ) {
  // Indexed by type: bell 1, both shelves and both cuts Butterworth, notch 4, band-pass 1, tilt
  // 0.5.
  const double qs[] = {1, BUTTERWORTH_Q, BUTTERWORTH_Q, BUTTERWORTH_Q, BUTTERWORTH_Q, 4, 1, 0.5};
  for (unsigned t = 0; t < 8; ++t) {
    // Leftovers of an earlier use, which must not survive into the new band; fields absent here,
    // such as slope, must be added.
    ParamMap map = {
        {"b12_on", 1}, {"b12_gain", 5}, {"b12_dyn_range", 3}, {"b12_bypass", 1}, {"b12_place", 2}};
    init_band(map, 11, BandType::from_f(t), 640);
    const ParamMap want = {{"b12_on", 1},    {"b12_type", double(t)}, {"b12_freq", 640},
                           {"b12_gain", 0},  {"b12_q", qs[t]},        {"b12_slope", 12},
                           {"b12_place", 0}, {"b12_dyn_thresh", -30}, {"b12_dyn_range", 0},
                           {"b12_bypass", 0}};
    EXPECT_EQ(map, want) << t;
  }
}

TEST(EqParamOps, AddBandFillsTheFirstFreeBand) {
  BandCfg cfg;
  cfg.type = BandType::from_f(BandType::TILT);
  cfg.place = Place::from_f(Place::SIDE);
  // Above the 30000 Hz limit, as the slope of 30 is off the list: add_band has to shape what it
  // stores, to 30000 and 24.
  cfg.freq = 50000;
  cfg.gain = -4;
  cfg.q = 2;
  cfg.slope = 30;
  cfg.dyn_thresh = -20;
  cfg.dyn_range = 5;
  cfg.bypass = true;

  ParamMap map = with_bands_on({1, 2});
  auto got = add_band(map, cfg);
  ASSERT_TRUE(got) << got.error().message;
  // The answer is the band number used in names, not an index: bands 1 and 2 are on, so b3 is
  // filled.
  EXPECT_EQ(*got, 3u);
  const ParamMap band3 = {{"b3_on", 1},        {"b3_type", 7},   {"b3_freq", 30000}, {"b3_gain", -4},
                          {"b3_q", 2},         {"b3_slope", 24}, {"b3_place", 4},    {"b3_dyn_thresh", -20},
                          {"b3_dyn_range", 5}, {"b3_bypass", 1}};
  for (const auto& [name, value] : band3) EXPECT_EQ(map.at(name), value) << name;

  // A legacy map is converted first: its bells come first.
  ParamMap legacy = {{"b1_gain", 3}, {"hp_on", 1}};
  got = add_band(legacy, cfg);
  ASSERT_TRUE(got) << got.error().message;
  // Converting puts the bell in band 1 and the high-pass in band 4, which leaves band 2 as the
  // first one off.
  EXPECT_EQ(*got, 2u);
  EXPECT_EQ(legacy.at("b1_on"), 1);
  EXPECT_EQ(legacy.at("b4_on"), 1);

  ParamMap full =
      with_bands_on({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
  const ParamMap before = full;
  got = add_band(full, cfg);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, NO_FREE_BAND);
  // A refused band leaves the map exactly as it was.
  EXPECT_EQ(full, before);
}

TEST(EqParamOps, NeedsMigration) {
  ParamMap with_hp = defaults();
  with_hp["hp_on"] = 0;
  // A map counts as converted once it has a bN_on key and no key of the old sections. An old key
  // set to 0 still counts as old, and an empty map still has to be filled.
  const std::pair<ParamMap, bool> cases[] = {
      {{}, true},
      {defaults(), false},
      {with_hp, true},
      {{{"b1_on", 0}}, false},
      {{{"b3_gain", 2}}, true},
      {{{"b1_on", 1}, {"lp_freq", 9000}}, true},
  };
  for (const auto& [map, want] : cases) EXPECT_EQ(needs_migration(map), want) << map.size();
}

TEST(EqParamOps, MigrateConvertsTheEarlierLayout) {
  struct Case {
    const char* what;
    ParamMap old;
    ParamMap changed;  // entries that differ from the defaults afterwards
  };
  // Old bells had no switch, so a gain turns them on, but 0.005 dB is too little and a Q alone
  // does nothing. A cut needs its own on key. Values are limited on the way: a shelf at 3 Hz and
  // -50 dB becomes 10 Hz and -30 dB.
  const Case cases[] = {
      {"bells and a high shelf",
       {{"b2_gain", -3}, {"hs_gain", 2}, {"hs_freq", 10000}},
       {{"b2_gain", -3},
        {"b2_on", 1},
        {"b6_type", 2},
        {"b6_freq", 10000},
        {"b6_gain", 2},
        {"b6_q", BUTTERWORTH_Q},
        {"b6_on", 1}}},
      {"empty", {}, {}},
      {"a partial save: b3 barely set stays off, b2 moved",
       {{"b3_gain", 0.005}, {"b3_freq", 2000}, {"b2_q", 3}},
       {{"b3_gain", 0.005}, {"b3_freq", 2000}, {"b2_q", 3}}},
      {"a cut section set up but off",
       {{"hp_freq", 90}},
       {{"b4_type", 3}, {"b4_freq", 90}, {"b4_q", BUTTERWORTH_Q}}},
      {"a low-pass on", {{"lp_on", 1}, {"zzz", 4}}, {{"b7_type", 4}, {"b7_q", BUTTERWORTH_Q}, {"b7_on", 1}}},
      {"values of the present layout kept",
       {{"b1_on", 1}, {"b1_gain", 7}, {"b10_gain", 4}, {"hp_on", 1}, {"scale", 0.5}},
       {{"b1_on", 1},
        {"b1_gain", 7},
        {"b10_gain", 4},
        {"scale", 0.5},
        {"b4_type", 3},
        {"b4_q", BUTTERWORTH_Q},
        {"b4_on", 1}}},
      {"legacy values are limited",
       {{"b1_gain", 99}, {"ls_gain", -50}, {"ls_freq", 3}},
       {{"b1_gain", 30},
        {"b1_on", 1},
        {"b5_type", 1},
        {"b5_freq", 10},
        {"b5_gain", -30},
        {"b5_q", BUTTERWORTH_Q},
        {"b5_on", 1}}},
  };
  for (const auto& c : cases) {
    ParamMap map = c.old;
    migrate(map);
    // Starting from the defaults makes the comparison cover all entries, so a stray key such as
    // zzz must be gone as well.
    ParamMap want = defaults();
    for (const auto& [name, value] : c.changed) want[name] = value;
    EXPECT_EQ(map, want) << c.what;
    // A converted map must not ask for conversion again, or the next merge would rework bands
    // already in the present layout.
    EXPECT_FALSE(needs_migration(map)) << c.what;
  }
}

TEST(EqMerge, EmptyIncomingMigratesALegacyMapAndLeavesACleanOne) {
  ParamMap legacy = {{"ls_gain", 2}};
  // Even with nothing to merge, the call converts the stored map: the old shelf gain ends up in
  // b5_gain.
  EXPECT_TRUE(merge_params("eq", legacy, {}).ok());
  EXPECT_EQ(legacy.size(), 244u);
  EXPECT_EQ(legacy.at("b5_gain"), 2);
  ParamMap clean = defaults();
  clean["b8_on"] = 1;
  const ParamMap before = clean;
  EXPECT_TRUE(merge_params("eq", clean, {}).ok());
  // A map already in the present layout comes back unchanged, including band 8, which is on with
  // no gain.
  EXPECT_EQ(clean, before);
}

}  // namespace
