/*
 * Checks how parameter tables are derived from registry rows: ids, display names, module paths,
 * kinds, defaults and the cleaning of incoming values. Shared tables come from params::table(row),
 * where row is an index into defs(). Hand-made rows go through Table::build, whose second argument
 * decides whether the sidechain switch is appended. Expectations are mostly arrays matched to a
 * table by position, so the order of parameters is part of what is tested. The last test feeds
 * build rows that it must refuse by ending the process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "clap/params.h"
#include "dsp/classic/snap.h"
#include "dsp/ulvo/vocabulary.h"

namespace {

using plenvor::clap::Def;
using plenvor::clap::defs;
using plenvor::clap::module_of;
using plenvor::clap::ParamKind;
using plenvor::clap::pretty;
using plenvor::clap::Table;
using plenvor::dsp::BuiltinInfo;
using plenvor::dsp::ParamSpec;
namespace params = plenvor::clap::params;

// An index into defs(), not an id: a row inserted before the gate shifts it. GateEntries would
// then fail on plugin_id, and Views would read another plug-in's table.
constexpr uint32_t GATE_ROW = 17;

// Ids computed independently with Python:
//   h = 0x811C9DC5; for b in name.encode(): h = ((h ^ b) * 0x01000193) % 2**32
//   id = h & 0x7FFFFFFF
TEST(ParamTable, GateEntries) {
  struct Want {
    const char* name;
    const char* display;
    uint32_t id;
    ParamKind kind;
    double min, max, def;
  };
  // Listed in table order, because the loop below uses the position here as the expected result of
  // both lookups.
  const Want want[] = {
      {"threshold_db", "Threshold", 0x586AE9E3, ParamKind::Continuous, -80.0, 0.0, -45.0},
      {"range_db", "Range", 0x10F3DF51, ParamKind::Continuous, -80.0, 0.0, -40.0},
      {"attack_ms", "Attack", 0x407BFA26, ParamKind::Continuous, 0.1, 50.0, 1.0},
      {"hold_ms", "Hold", 0x6BA4A131, ParamKind::Continuous, 0.0, 500.0, 60.0},
      {"release_ms", "Release", 0x5B99896B, ParamKind::Continuous, 5.0, 1000.0, 120.0},
      {"sc_external", "External Sidechain", 0x008E6B83, ParamKind::Switch, 0.0, 1.0, 0.0},
  };
  const Table& t = params::table(GATE_ROW);
  EXPECT_EQ(t.plugin_id, "gate");
  // ASSERT rather than EXPECT, since the loop indexes t.defs by positions taken from want and a
  // shorter table would be read past its end.
  ASSERT_EQ(t.defs.size(), std::size(want));
  for (uint32_t pos = 0; pos < std::size(want); ++pos) {
    const auto& d = t.defs[pos];
    const auto& w = want[pos];
    EXPECT_EQ(d.name, w.name);
    EXPECT_EQ(d.display_name, w.display) << w.name;
    EXPECT_EQ(d.id, w.id) << w.name;
    EXPECT_EQ(d.kind, w.kind) << w.name;
    EXPECT_EQ(d.min, w.min) << w.name;
    EXPECT_EQ(d.max, w.max) << w.name;
    EXPECT_EQ(d.def, w.def) << w.name;
    EXPECT_EQ(d.module, "") << w.name;
    EXPECT_FALSE(d.main_thread) << w.name;
    EXPECT_FALSE(d.value_names) << w.name;
    EXPECT_EQ(t.index_of(w.id), pos) << w.name;
    EXPECT_EQ(t.index_by_name(w.name), pos) << w.name;
    // The first five entries are the processor's own parameters and keep their positions. The
    // sixth, the sidechain switch, is appended by the table and has no processor index.
    if (pos < 5) {
      EXPECT_EQ(d.processor_index, pos) << w.name;
    }
    else
      EXPECT_FALSE(d.processor_index);
  }
  EXPECT_EQ(t.defs[5].unit, "bool");
  // Lookup by id is exact: a set top bit is not masked off for the caller, so 0xD86AE9E3 does not
  // find 0x586AE9E3.
  EXPECT_FALSE(t.index_of(0x586AE9E3 | 0x80000000u));  // the hash before bit 31 is cleared
  // Lookup by name is case-sensitive.
  EXPECT_FALSE(t.index_by_name("Threshold_db"));
}

TEST(ParamTable, AllRowsBuiltOnceInRowOrder) {
  // The reference is taken before the other rows are requested, so the address comparison at the
  // end shows that using them neither rebuilt nor moved table 0.
  const Table& first = params::table(0);
  for (uint32_t row = 0; row < defs().size(); ++row) {
    const Def& d = defs()[row];
    const Table& t = params::table(row);
    EXPECT_EQ(t.plugin_id, d.id);
    // The switch is the only entry a table may add to its row: five gate parameters give six
    // entries, and a row without the switch keeps its own count.
    EXPECT_EQ(t.defs.size(), d.info().params.size() + (d.sidechain_switch() ? 1 : 0)) << d.id;
    if (d.sidechain_switch()) {
      EXPECT_EQ(t.defs.back().name, "sc_external") << d.id;
    }
  }
  EXPECT_EQ(&params::table(0), &first);
  EXPECT_FALSE(
      params::table(plenvor::clap::desc::find("com.plenvor.vocoder")->first).index_by_name("sc_external"));
}

TEST(ParamTable, Pretty) {
  struct Case {
    const char* name;
    const char* want;
  };
  // A unit is dropped only as the last word, so delay_ms_sync keeps its Ms. Empty words from
  // doubled, leading or trailing underscores vanish. The accented literals are split because a hex
  // escape takes in every hex digit after it, and the c of "cho" is one.
  const Case cases[] = {
      {"threshold_db", "Threshold"},
      {"osc1_table", "OSC1 Table"},
      {"fx_comp_attack_ms", "FX Comp Attack"},
      {"env1_attack_ms", "ENV1 Attack"},
      {"key_hpf_hz", "Key HPF"},
      {"b1_type", "B1 Type"},
      {"delay_ms_sync", "Delay Ms Sync"},
      {"lfo_hz_depth", "LFO Hz Depth"},
      {"mix_pct", "Mix"},
      {"pitch_st", "Pitch"},
      {"decay_s", "Decay"},
      {"ms", "Ms"},  // a lone unit is kept
      {"db", "Db"},
      {"__wet__mix_", "Wet Mix"},
      {"_pkey", "Pkey"},
      {"sc_external", "SC External"},
      {"adsr_lfo4_rm", "ADSR LFO4 RM"},
      {"\xc3\xa9"
       "cho_db",
       "\xc3\x89"
       "cho"},  // first character through full case mapping
      {"_", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pretty(c.name), c.want) << c.name;
}

TEST(ParamTable, ModuleOf) {
  struct Case {
    const char* name;
    const char* want;
  };
  // The module is the text before the first underscore, or the whole name if there is none. After
  // fx the second word is added behind a slash, even when it is empty, so "fx_" gives "fx/". A
  // leading underscore leaves an empty module.
  const Case cases[] = {
      {"osc1_table", "osc1"},
      {"fx_comp_attack_ms", "fx/comp"},
      {"fx_reverb", "fx/reverb"},
      {"fx_", "fx/"},
      {"cutoff", "cutoff"},
      {"_pkey", ""},
      {"_", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(module_of(c.name), c.want) << c.name;
}

// A row with one parameter of each kind of unit.
constexpr std::string_view TYPE_NAMES[] = {"bell", "low shelf", "high shelf"};
// Tests refer to these entries by position: the want list of the next test, the default checks on
// 8 and 9, and the cleaning cases on 0, 5, 7 and 8. Add new entries at the end, with a matching
// line in that want list.
constexpr ParamSpec UNIT_PARAMS[] = {
    {"on", "bool", "", 0.0, 1.0, 1.0},
    {"type", "enum", "", 0.0, 2.0, 0.0, TYPE_NAMES},
    {"slot", "enum", "1 first, 2 second", 1.0, 2.0, 1.0},  // names in the help text are not read
    {"big", "enum", "", 0.0, 65.0, 0.0},
    {"b", "band", "", 0.0, 23.0, 0.0},
    {"count", "voices", "", 1.0, 16.0, 3.0},
    {"shift", "st", "", -24.0, 24.0, 0.0},
    {"oct", "oct", "", -2.0, 2.0, 0.0},
    {"freq_hz", "Hz", "", 20.0, 20000.0, 30000.0},  // default above the range
    {"gain_db", "dB", "", -24.0, 24.0, -30.0},      // default below the range
};
constexpr BuiltinInfo UNIT_ROW = {"units", "Units", "Units.", UNIT_PARAMS, false};

TEST(ParamTable, KindsNamesAndDefaultsFromTheRegistry) {
  // Passing false leaves out the sidechain switch, so the table has exactly the ten entries of the
  // row.
  Table t = Table::build(UNIT_ROW, false);
  struct Want {
    ParamKind kind;
    bool named;
  };
  const Want want[] = {
      {ParamKind::Switch, false},     {ParamKind::Choice, true},      {ParamKind::Choice, false},
      {ParamKind::Choice, false},     {ParamKind::Whole, false},      {ParamKind::Whole, false},
      {ParamKind::Continuous, false},  // semitones are continuous unless a row says otherwise
      {ParamKind::Whole, false},      {ParamKind::Continuous, false}, {ParamKind::Continuous, false},
  };
  ASSERT_EQ(t.defs.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(t.defs[i].kind, want[i].kind) << t.defs[i].name;
    // Only "type" carries a list of names. "slot" and "big" are choices too, but without a list
    // value_names stays unset rather than empty.
    EXPECT_EQ(t.defs[i].value_names.has_value(), want[i].named) << t.defs[i].name;
    EXPECT_EQ(t.defs[i].module, "");
  }
  EXPECT_EQ(t.defs[1].value_names, (std::vector<std::string>{"bell", "low shelf", "high shelf"}));
  // Building clamps a default into its range instead of refusing the row: 30000 becomes the
  // maximum 20000, and below, -30 becomes the minimum -24.
  EXPECT_EQ(t.defs[8].def, 20000.0);
  EXPECT_EQ(t.defs[9].def, -24.0);
}

// Builds a row of n parameters "p<i>_x" with the given names in front.
struct LargeRow {
  std::vector<std::string> names;
  std::vector<ParamSpec> specs;
  BuiltinInfo info;

  // Padding names use their own position, so they stay distinct and cannot collide on an id. With
  // one name in front and n = 40 they run from p1_x to p39_x.
  LargeRow(std::string_view id, size_t n, std::vector<std::string> front) : names(std::move(front)) {
    while (names.size() < n) names.push_back("p" + std::to_string(names.size()) + "_x");
    // Specs are made only once names is complete, because they refer to its strings and a later
    // push_back could move them. The info in turn refers to specs, so the row must outlive its
    // use.
    for (const auto& name : names) specs.push_back({name, "", "", 0.0, 1.0, 0.0});
    for (auto& s : specs)
      s.unit = s.name.ends_with("_table") ? "enum" : s.name.starts_with("v") ? "voices" : "st";
    info = {id, "Large", "Large.", specs, true};
  }
};

TEST(ParamTable, ModulesOnlyAboveFortyParameters) {
  // The two sizes sit on either side of the limit: at 40 osc1_table gets no module, at 41 it gets
  // "osc1". The names "_" and "" show that a grouped table still accepts entries with an empty
  // module.
  LargeRow small("small", 40, {"osc1_table"});
  LargeRow large("large", 41, {"osc1_table", "fx_comp_attack_ms", "_", ""});
  EXPECT_EQ(Table::build(small.info, false).defs[0].module, "");
  Table t = Table::build(large.info, false);
  EXPECT_EQ(t.defs[0].module, "osc1");
  EXPECT_EQ(t.defs[1].module, "fx/comp");
  EXPECT_EQ(t.defs[2].module, "");
  EXPECT_EQ(t.defs[2].display_name, "");
  EXPECT_EQ(t.defs[3].module, "");
}

// The boundary reports what each row declares and nothing else: kind, value names, steps and rate
// (a control-rate row is the one whose change needs the main thread).
TEST(ParamTable, EveryEntryCopiesItsRowsFacts) {
  for (uint32_t row = 0; row < defs().size(); ++row) {
    const Table& t = params::table(row);
    const auto specs = defs()[row].info().params;
    for (const auto& d : t.defs) {
      // The sidechain switch has no spec in the row to compare with, and dereferencing its empty
      // index would be undefined.
      if (!d.processor_index) continue;
      const ParamSpec& p = specs[*d.processor_index];
      EXPECT_EQ(d.kind, p.kind) << t.plugin_id << " " << d.name;
      EXPECT_EQ(d.main_thread, p.rate == plenvor::dsp::ParamRate::Control) << t.plugin_id << " " << d.name;
      // Compares addresses, not contents: the entry must refer to the row's own steps array, and
      // an equal copy would fail.
      EXPECT_EQ(d.steps.data(), p.steps.data()) << t.plugin_id << " " << d.name;
      EXPECT_EQ(d.value_names.has_value(), !p.value_names.empty()) << t.plugin_id << " " << d.name;
      if (d.value_names) {
        // The form with four iterators also fails when the lengths differ, so a missing or extra
        // name is caught.
        EXPECT_TRUE(std::equal(d.value_names->begin(), d.value_names->end(), p.value_names.begin(),
                               p.value_names.end()))
            << t.plugin_id << " " << d.name;
      }
    }
  }
}

// A list shows its names: no row of the registry (a plug-in's or not) offers a host a choice that
// reads as a bare number, and every name reads back as its own value. Stepped rows are left out:
// hosts see their positions as the values' own texts ("8:1").
TEST(ParamTable, EveryListIsShownByItsNames) {
  // Walks the registry itself rather than defs(), which is why the tables are built here instead
  // of taken from params::table.
  for (const BuiltinInfo* info : plenvor::dsp::builtin_rows()) {
    const Table t = Table::build(*info, false);
    for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
      const auto& d = t.defs[pos];
      if (d.kind != ParamKind::Choice || !d.steps.empty()) continue;
      SCOPED_TRACE(std::string(info->id) + " " + std::string(d.name));
      EXPECT_TRUE(d.value_names.has_value());
      // Visits both ends of the range: a list from 0 to 2 is tried at 0, 1 and 2. Two values
      // sharing one text fail the read-back, as the text can give only one of them.
      for (double v = d.min; v <= d.max; v += 1.0) {
        const std::string text = t.value_to_text(pos, v);
        EXPECT_NE(text, std::to_string(static_cast<long>(v))) << "shown as a number";
        EXPECT_EQ(t.text_to_value(pos, text), v) << "'" << text << "' names another value";
      }
    }
  }
}

// The wavetable synthesizer's control-rate rows are stated once, in its list: what the boundary
// reports, what the synthesizer's vocabulary answers and the list agree row by row.
TEST(ParamTable, WavetableControlRateRowsComeFromItsList) {
  const Table& u = params::table(plenvor::clap::desc::find("com.plenvor.ulvo")->first);
  std::set<std::string_view> control;
  for (uint32_t pos = 0; pos < u.defs.size(); ++pos) {
    // The table position is passed straight to the vocabulary, so both must number the parameters
    // alike.
    EXPECT_EQ(u.defs[pos].main_thread, plenvor::dsp::ulvo::control_rate(pos)) << u.defs[pos].name;
    if (u.defs[pos].main_thread) control.insert(u.defs[pos].name);
  }
  // Written out by hand, so a change made alike in the list and the vocabulary still shows up
  // here. As a set it ignores table order.
  const std::set<std::string_view> want = {
      "osc1_table",        "osc2_table",         "osc3_table",     "fx_comp_threshold_db",  "fx_comp_ratio",
      "fx_comp_attack_ms", "fx_comp_release_ms", "fx_comp_makeup_db", "fx_reverb_size",    "fx_reverb_damping",
      "fx_reverb_predelay_ms", "fx_reverb_low_cut", "fx_reverb_width"};
  EXPECT_EQ(control, want);
}

TEST(ParamTable, CleaningRule) {
  constexpr ParamSpec STEPPED_PARAMS[] = {
      {.name = "ratio",
       .unit = "",
       .help = "",
       .min = 4.0,
       .max = 20.0,
       .def = 4.0,
       .steps = plenvor::dsp::classic::FET_RATIOS},
      {"all", "bool", "", 0.0, 1.0, 0.0},
      {"input_db", "dB", "", -20.0, 20.0, 0.0},
  };
  // The same names and ranges as above but without steps, so a different result for ratio can only
  // come from the steps.
  constexpr ParamSpec PLAIN_PARAMS[] = {
      {"ratio", "", "", 4.0, 20.0, 4.0},
      {"all", "bool", "", 0.0, 1.0, 0.0},
      {"input_db", "dB", "", -20.0, 20.0, 0.0},
  };
  const BuiltinInfo fet = {"fet", "FET", "FET.", STEPPED_PARAMS, false};
  const BuiltinInfo compressor = {"compressor", "Comp", "Comp.", PLAIN_PARAMS, false};
  Table snapping = Table::build(fet, false);
  Table plain = Table::build(compressor, false);
  Table units = Table::build(UNIT_ROW, false);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const Table* t;
    uint32_t pos;
    double in, want;
  };
  // Non-finite input gives the default, while huge finite input is clamped to the nearer end. Unit
  // 8 shows that the default used is the clamped 20000, not the 30000 of its row. For the ratio, 6
  // is equally far from 4 and 8 in plain distance, but 8/6 = 1.33 is less than 6/4 = 1.5, so it
  // snaps to 8.
  const Case cases[] = {
      {&plain, 2, nan, 0.0},      {&plain, 2, inf, 0.0},
      {&plain, 2, -inf, 0.0},     {&plain, 2, 1e300, 20.0},
      {&plain, 2, -1e300, -20.0}, {&plain, 2, 3.25, 3.25},  // continuous: not rounded
      {&units, 5, 2.5, 3.0},      {&units, 7, -1.5, -2.0},
      {&units, 5, 1e9, 16.0},  // halves away from zero
      {&units, 0, 0.5, 1.0},      {&units, 0, 0.49, 0.0},
      {&units, 0, nan, 1.0},      {&units, 8, nan, 20000.0},
      {&snapping, 0, 6.0, 8.0},  // nearest in log distance
      {&snapping, 0, 16.0, 20.0}, {&snapping, 0, 1e300, 20.0},
      {&snapping, 0, nan, 4.0},   {&snapping, 1, 0.7, 1.0},
      {&snapping, 2, 3.25, 3.25}, {&plain, 0, 6.0, 6.0},  // only rows with steps snap
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.t->clean(c.pos, c.in), c.want)
        << c.t->plugin_id << " " << c.t->defs[c.pos].name << " " << c.in;
}

TEST(ParamTable, Views) {
  const Table& t = params::table(GATE_ROW);
  // One value per table entry, in table order, the switch last. The processor's view drops that
  // last value and the saved view keeps it.
  const double values[] = {-30.0, -40.0, 1.0, 60.0, 120.0, 1.0};
  auto proc = t.processor_values(values);
  auto saved = t.saved_values(values);
  ASSERT_EQ(proc.size(), 5u);
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(proc[0], std::make_pair(std::string_view("threshold_db"), -30.0));
  EXPECT_EQ(proc[4].first, "release_ms");
  EXPECT_EQ(saved[5], std::make_pair(std::string_view("sc_external"), 1.0));
}

using ParamTableDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// writes to stderr, so the messages naming row and parameter are part of the contract.
TEST(ParamTableDeathTest, InconsistentRowsStopTheProgram) {
  constexpr ParamSpec TWICE[] = {{"mix", "", "", 0.0, 1.0, 0.0}, {"mix", "", "", 0.0, 1.0, 0.0}};
  constexpr ParamSpec BACKWARDS[] = {{"mix", "", "", 1.0, 0.0, 0.0}};
  // Needs its own case: comparisons with NaN are false, so a bare test for min > max would let
  // this range through.
  constexpr ParamSpec NOT_A_NUMBER[] = {{"mix", "", "", std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0}};
  constexpr ParamSpec SWITCH_CLASH[] = {{"sc_external", "bool", "", 0.0, 1.0, 0.0}};
  EXPECT_DEATH(Table::build(BuiltinInfo{"twice", "", "", TWICE, false}, false),
               "twice: parameter id collision on 'mix'");
  // The row is consistent by itself. The collision arises because true asks for the switch, which
  // brings a second sc_external.
  EXPECT_DEATH(Table::build(BuiltinInfo{"clash", "", "", SWITCH_CLASH, false}, true),
               "clash: parameter id collision on 'sc_external'");
  EXPECT_DEATH(Table::build(BuiltinInfo{"back", "", "", BACKWARDS, false}, false), "back: parameter 'mix'");
  EXPECT_DEATH(Table::build(BuiltinInfo{"nan", "", "", NOT_A_NUMBER, false}, false), "nan: parameter 'mix'");
}

}  // namespace
