// The wavetable synthesizer's parameter vocabulary against its reference table and its exact
// messages. tests/data/ulvo_params.json holds, for every parameter in engine order, its name, unit,
// help, range, default, kind and curve, with the normalised position of a few values (points on
// either side of the range and inside it), so the table and the knobs' mapping are held to
// fixed values rather than to themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "dsp/registry.h"
#include "dsp/ulvo/tables.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/value.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;

// Holds the synthesizer's parameter vocabulary to fixed outside values: a JSON document, parsed
// once and shared by the first two tests, and literal cases in the others. Names lead to rows
// through index, and a row gives its kind, named values, modulation id and knob curve. Text
// becomes a number through enum_value or string_value, and merge then checks and clamps numbers
// into a parameter map. Row numbers, destination ids and choice numbers are three separate scales,
// and many expectations here pin how one maps to another.
const plenvor::json::Value& fixture() {
  static const plenvor::json::Value doc = [] {
    std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/ulvo_params.json");
    std::stringstream text;
    text << in.rdbuf();
    return plenvor::json::Value::parse(text.str());
  }();
  return doc;
}

// Copies the row's value names into strings so they can be compared with lists of strings. A row
// without named values gives an empty list.
std::vector<std::string> names_of(size_t row) {
  std::vector<std::string> out;
  if (auto names = enum_names(row))
    for (std::string_view n : *names) out.emplace_back(n);
  return out;
}

TEST(UlvoVocabulary, TableEqualsTheFixture) {
  const auto& rows = fixture()["rows"];
  // The sizes are asserted before the loop, since it indexes both lists by row and a shorter one
  // would be read past its end.
  ASSERT_EQ(rows.size(), PARAM_COUNT);
  const BuiltinInfo* info = builtin_info("ulvo");
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->params.size(), PARAM_COUNT);
  for (size_t r = 0; r < PARAM_COUNT; ++r) {
    const auto& want = rows[r];
    const ParamSpec& p = info->params[r];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.name, want["name"].get<std::string>());
    EXPECT_EQ(p.unit, want["unit"].get<std::string>());
    EXPECT_EQ(p.help, want["help"].get<std::string>());
    EXPECT_EQ(p.min, want["min"].get<double>());
    EXPECT_EQ(p.max, want["max"].get<double>());
    EXPECT_EQ(p.def, want["default"].get<double>());
    EXPECT_EQ(static_cast<int>(kind(r)), want["kind"].get<int>());
    // Looking the name up must lead back to the same row, so a duplicated or misplaced name fails
    // here.
    EXPECT_EQ(index(p.name), r);
    const voice::Meta& m = voice::meta()[r];
    // The voice keeps its own copy of the limits in float, and the two must agree or the knobs and
    // the sound would use different ranges.
    EXPECT_EQ(m.min, static_cast<float>(p.min));
    EXPECT_EQ(m.max, static_cast<float>(p.max));
    EXPECT_EQ(static_cast<int>(m.curve), want["curve"].get<int>());
    // Each point is a pair of value and expected position. The small tolerance allows for the
    // float arithmetic of the curves, while the limits above are compared exactly.
    for (const auto& point : want["norm"]) {
      const float x = point[0].get<float>();
      EXPECT_NEAR(to_norm(r, x), point[1].get<double>(), 2e-6) << "at " << x;
    }
  }
}

TEST(UlvoVocabulary, DestinationsAndValueNamesEqualTheFixture) {
  const auto& want = fixture()["dests"];
  ASSERT_EQ(want.size(), DEST_COUNT);
  for (size_t i = 0; i < DEST_COUNT; ++i) {
    EXPECT_EQ(dests()[i], want[i].get<size_t>()) << i;
    // Destination ids start at 1 because 0 means no destination, so the id is the list position
    // plus one. Rows that act at control rate are kept out of this list.
    EXPECT_EQ(dest_id(dests()[i]), i + 1);
    EXPECT_FALSE(control_rate(dests()[i]));
  }
  const auto& enums = fixture()["enums"];
  size_t choices = 0;
  for (size_t r = 0; r < PARAM_COUNT; ++r) {
    const std::string name(ULVO_PARAMS[r].name);
    SCOPED_TRACE(name);
    // A row that is not a choice must lack names on both sides, so an entry in the data for a
    // number row is caught too.
    if (kind(r) != CHOICE) {
      EXPECT_FALSE(enum_names(r).has_value());
      EXPECT_FALSE(enums.contains(name));
      continue;
    }
    ++choices;
    ASSERT_TRUE(enums.contains(name));
    // For the wavetable rows the data holds a plain string in place of a list, and the names are
    // compared with the table list itself.
    if (enums[name].is_string()) {  // the wavetable names
      EXPECT_EQ(names_of(r), tables::names());
      continue;
    }
    EXPECT_EQ(names_of(r), enums[name].get<std::vector<std::string>>());
  }
  EXPECT_EQ(choices, 138u);
}

TEST(UlvoVocabulary, KindsTextsDestinationsAndRoutes) {
  for (const char* name : {"fx_comp_ratio", "pitch", "fine", "fx_shimmer_decay_s", "fx_eq_mid_q"})
    EXPECT_EQ(kind(*index(name)), CONTINUOUS) << name;
  for (const char* name : {"osc1_octave", "voices", "fx_dist_pos", "lfo1_steps"})
    EXPECT_EQ(kind(*index(name)), STEPPED) << name;

  EXPECT_EQ(enum_text(*index("osc1_table"), 161), "User 2");
  // The two ends differ: a number past the last choice has no text, while a negative one is read
  // as the first choice.
  EXPECT_EQ(enum_text(*index("mode"), 3), std::nullopt);
  EXPECT_EQ(enum_text(*index("mode"), -2), "poly");
  EXPECT_EQ(enum_text(*index("osc1_pos"), 0), std::nullopt);
  const auto dst = names_of(*index("mod1_dst"));
  // 142 destinations plus the leading "none" make 143, so the highest valid id is 142.
  ASSERT_EQ(dst.size(), 143u);
  EXPECT_EQ(dst.front(), "none");
  EXPECT_EQ(dst[1], "osc1_pos");
  EXPECT_EQ(dst.back(), "fx_pump_mix");

  EXPECT_EQ(dest_param(0), std::nullopt);
  EXPECT_EQ(dest_param(143), std::nullopt);
  // NaN and huge values must be turned away before any conversion to an integer, which C++ leaves
  // undefined for numbers that do not fit.
  EXPECT_EQ(dest_param(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(dest_param(1e300), std::nullopt);
  EXPECT_EQ(dest_param(1), 21u);
  // Ids are rounded to the nearest whole number, so 0.6 means id 1, which is row 21.
  EXPECT_EQ(dest_param(0.6), 21u);
  EXPECT_EQ(dest_param(142), 493u);
  EXPECT_EQ(dest_id(*index("fx_reverb_size")), std::nullopt);
  EXPECT_EQ(dest_id(*index("fx_shimmer_low_cut")), std::nullopt);
  EXPECT_EQ(dest_id(*index("level_db")), 46u);

  EXPECT_TRUE(control_rate(*index("osc3_table")));
  EXPECT_TRUE(control_rate(*index("fx_reverb_width")));
  EXPECT_FALSE(control_rate(*index("fx_reverb_mix")));
  EXPECT_FALSE(control_rate(495));

  // Slots 1 to 5: no source, no destination, no amount, a full route without via, a route with via.
  const ParamMap params = {{"mod1_dst", 3},  {"mod1_amt", 0.5}, {"mod2_src", 5},  {"mod2_amt", 0.5},
                           {"mod3_src", 5},  {"mod3_dst", 3},   {"mod4_src", 12}, {"mod4_dst", 33},
                           {"mod4_amt", -0.25}, {"mod5_src", 1}, {"mod5_dst", 46}, {"mod5_amt", 1},
                           {"mod5_via", 12}, {"mod6_src", -3}, {"mod6_dst", 1},  {"mod6_amt", 1}};
  // A route holds the slot counted from 0, the source, the destination as a row instead of an id,
  // the amount and the via source. Slot 4 thus becomes 3 and its destination 33 becomes row 88,
  // while slot 5's id 46 becomes row 0. Slot 6 drops out because its negative source counts as
  // none; a negative amount is kept.
  const std::vector<Route> want = {{3, 12, 86 + 2, -0.25, 0}, {4, 1, 0, 1.0, 12}};
  EXPECT_EQ(mod_rows(params), want);
}

TEST(UlvoVocabulary, ControlPositions) {
  const size_t cutoff = *index("filter1_cutoff");
  EXPECT_EQ(to_norm(cutoff, 20), 0.0f);
  EXPECT_EQ(to_norm(cutoff, 20000), 1.0f);
  // On a logarithmic scale the middle is the geometric mean, sqrt(20 * 20000) = 632.46.
  EXPECT_NEAR(to_norm(cutoff, 632.46f), 0.5f, 1e-5);
  EXPECT_NEAR(to_norm(*index("mono_below"), 250), 0.5f, 1e-6);     // "Hz" from 0: linear
  EXPECT_NEAR(to_norm(*index("fx_shifter_hz"), 0), 0.5f, 1e-6);    // "Hz" from -2000: linear
  // With a cube root curve, 1250 is the middle of a range from 0 to 10000: the ratio is 1/8 and
  // its cube root 1/2. Short times get more of the knob's travel.
  EXPECT_NEAR(to_norm(*index("env1_attack_ms"), 1250), 0.5f, 1e-6);  // cube root
  // A value below the range is clamped to position 0; on a logarithmic scale it would otherwise
  // come out negative.
  EXPECT_EQ(to_norm(cutoff, 5), 0.0f);
  for (size_t r : {cutoff, *index("env1_decay_ms"), *index("level_db")}) {
    const voice::Meta& m = voice::meta()[r];
    // from_norm and to_norm must undo each other, or a knob would drift when its value is read
    // back.
    for (float t : {0.0f, 0.3f, 0.77f, 1.0f}) EXPECT_NEAR(to_norm(r, voice::from_norm(m, t)), t, 2e-5) << r;
    EXPECT_EQ(voice::from_norm(m, 1.5f), m.max);  // an offset past the end gives the maximum
  }
}

TEST(UlvoVocabulary, Keys) {
  // A key keeps ASCII letters and digits in lower case and drops the rest, so spacing, underscores
  // and signs do not matter when words are matched.
  EXPECT_EQ(key("Saw Up"), "sawup");
  EXPECT_EQ(key("saw_up"), "sawup");
  EXPECT_EQ(key("1/8d"), "18d");
  EXPECT_EQ(key("bend+"), "bend");
  // This pins the order of steps: lowering comes before the ASCII filter. Filtering first would
  // discard the Kelvin sign and leave an empty key.
  EXPECT_EQ(key("\u212A"), "k");   // the Kelvin sign lowers to an ASCII k
  EXPECT_EQ(key("\u00C9t\u00E9"), "t");  // other letters are not ASCII
}

// The value is the choice's number on the named row; the same word may have different numbers on
// different rows.
struct Choice {
  const char* row;
  const char* text;
  double value;
};

TEST(UlvoVocabulary, ChoiceWords) {
  // Covers exact names, aliases and bare numbers. "1 bar" and "bar" both mean 1/1, which is entry
  // 3 after off, 4/1 and 2/1. "cutoff" without a filter number means filter 1, id 33, while
  // "filter2 cutoff" gives 38.
  const Choice cases[] = {
      {"lfo1_sync", "1/8d", 9},       {"lfo1_sync", "1 bar", 3},      {"lfo1_sync", "bar", 3},
      {"lfo1_sync", "free", 0},       {"lfo1_sync", "0", 0},          {"fx_delay_sync", "4 bars", 1},
      {"fx_gate_rate", "off", 0},     {"mod1_src", "Mod Wheel", 12},  {"mod1_src", "mw", 12},
      {"mod1_src", "wheel", 12},      {"mod1_src", "amp env", 1},     {"mod3_via", "vel", 9},
      {"mod3_via", "pb", 13},           {"osc2_warp_src", "Sub", 3},
      {"mod1_dst", "cutoff", 33},     {"mod1_dst", "filter2 cutoff", 38}, {"mod1_dst", "volume", 46},
      {"mod1_dst", "vibrato", 45},    {"osc1_warp", "pd", 8},         {"osc1_warp", "bend", 2},
      {"filter2_type", "Moog", 7},    {"filter1_type", "lowpass", 0}, {"sub_shape", "saw", 2},
      {"lfo1_shape", "saw", 2},       {"lfo1_shape", "S&H", 5},       {"lfo4_shape", "drawn", 7},
      {"osc1_table", "User 3", 162},  {"fx_resonator_chord", "min", 4},
  };
  for (const Choice& c : cases) {
    const auto v = enum_value(*index(c.row), c.text);
    ASSERT_TRUE(v.ok()) << c.row << " " << c.text << ": " << v.error().message;
    EXPECT_EQ(*v, c.value) << c.row << " " << c.text;
  }
}

// The row is left empty by the test that feeds unknown parameter names, which uses the other two
// fields.
struct Refusal {
  const char* row;
  const char* text;
  const char* message;
};

TEST(UlvoVocabulary, ChoiceMessages) {
  // The wording depends on the row. Shorter lists are printed whole, long ones point to a listing
  // tool, and a text that begins some destination names narrows the list to those. "16" is refused
  // although 1/16 exists, because part of a name is not a match.
  const Refusal cases[] = {
      {"lfo1_sync", "16",
       "'16' is not a choice for lfo1_sync. Use one of: off, 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d, "
       "1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32"},
      {"mod1_src", "macro",
       "'macro' is not a choice for mod1_src. Use one of: none, env1, env2, env3, env4, lfo1, lfo2, lfo3, lfo4, "
       "velocity, keytrack, aftertouch, modwheel, pitchbend, random, macro1, macro2, macro3, macro4, chaos, "
       "follower, note_pressure, note_slide"},
      {"fx_pump_shape", "saw",
       "'saw' is not a choice for fx_pump_shape. Use one of: sidechain, hard, swell, reverse, offbeat, chop, "
       "tremolo"},
      {"mod1_dst", "zzz", "'zzz' is not a choice for mod1_dst. See fx_params with all=true"},
      {"mod1_dst", "filter1_", "'filter1_' is not a choice for mod1_dst. Use one of: filter1_cutoff, filter1_res, "
                               "filter1_drive, filter1_morph, filter1_mix"},
      {"osc1_table", "zzz", "'zzz' is not a choice for osc1_table. See synth_tables"},
      {"osc1_pos", "middle", "'osc1_pos' is a number, not a named choice"},
  };
  for (const Refusal& c : cases) {
    const auto v = enum_value(*index(c.row), c.text);
    ASSERT_FALSE(v.ok()) << c.row << " " << c.text;
    EXPECT_EQ(v.error().message, c.message);
  }
}

TEST(UlvoVocabulary, TextsToValues) {
  // There are two layers of failure: an unknown parameter gives no result at all, while a known
  // one gives a value or an error with a message.
  EXPECT_EQ(string_value("osc1_on", "Yes")->value(), 1.0);
  EXPECT_EQ(string_value("osc1_on", "maybe")->error().message, "osc1_on is on/off");
  // Surrounding spaces are ignored, but the rest must be a number to its last character, which is
  // why "2x" is refused below.
  EXPECT_EQ(string_value("osc1_octave", " 2 ")->value(), 2.0);
  EXPECT_EQ(string_value("osc1_semi", "-3.5e0")->value(), -3.5);
  EXPECT_EQ(string_value("voices", "two")->error().message, "voices needs a number");
  EXPECT_EQ(string_value("voices", "2x")->error().message, "voices needs a number");
  EXPECT_TRUE(std::isinf(string_value("level_db", "inf")->value()));  // read here, refused by merge
  EXPECT_EQ(string_value("filter1_type", "ladder")->value(), 7.0);
  EXPECT_FALSE(string_value("not_a_param", "1").has_value());
}

TEST(UlvoVocabulary, Merging) {
  ParamMap params = {{"voices", 20}};
  // The range and the kind decide what is stored: 40 voices become 32, octave 1.5 rounds to 2,
  // destination 200 becomes 142, and table 170 becomes 162. osc1_semi keeps its fraction.
  // fx_gate_rate starts at 1, so 0 is raised to it.
  ASSERT_TRUE(merge(params, {{"voices", 40}, {"osc1_semi", 3.4}, {"osc1_octave", 1.5}, {"mod1_dst", 200},
                             {"fx_gate_rate", 0}, {"osc1_table", 170}})
                  .ok());
  const ParamMap want = {{"voices", 32},     {"osc1_semi", 3.4},   {"osc1_octave", 2},
                         {"mod1_dst", 142},  {"fx_gate_rate", 1},  {"osc1_table", 162}};
  EXPECT_EQ(params, want);
  // The map holds just the values that differ from their defaults, so setting 12 voices removes
  // the entry instead of storing it.
  ASSERT_TRUE(merge(params, {{"voices", 12}}).ok());  // the default leaves the set
  EXPECT_FALSE(params.contains("voices"));
  EXPECT_TRUE(merge(params, {}).ok());

  // Infinity is refused, not clamped to the maximum, although string_value reads it without
  // complaint.
  auto failed = merge(params, {{"level_db", std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(failed.error().message, "level_db must be a finite number");

  ParamMap untouched;
  failed = merge(untouched, {{"a_bad", 1}, {"voices", 3}});
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(untouched.empty());  // names are taken in order: the bad one stops the merge first
}

TEST(UlvoVocabulary, NoSuchParameterMessages) {
  // Two ways of finding close names appear here. "cutof" is part of three names, so those are
  // listed. "osc1_tabel" is part of none, so the names sharing its section "osc1_" are offered
  // instead.
  const Refusal cases[] = {
      {"", "lfo2_rat", "Ulvo has no parameter 'lfo2_rat'. Close: lfo2_rate"},
      {"", "cutof", "Ulvo has no parameter 'cutof'. Close: filter1_cutoff, filter2_cutoff, fx_filter_cutoff"},
      {"", "osc1_tabel",
       "Ulvo has no parameter 'osc1_tabel'. Close: osc1_on, osc1_table, osc1_pos, osc1_octave, osc1_semi, "
       "osc1_fine, osc1_level, osc1_pan, osc1_phase, osc1_phase_rand, osc1_unison, osc1_detune, osc1_blend, "
       "osc1_width, osc1_warp, osc1_warp_amt, osc1_warp_src, osc1_route"},
      {"", "lfo1_speed",
       "Ulvo has no parameter 'lfo1_speed'. Close: lfo1_shape, lfo1_rate, lfo1_sync, lfo1_retrig, lfo1_poly, "
       "lfo1_phase, lfo1_fade_ms, lfo1_smooth, lfo1_steps, lfo1_s2, lfo1_s3, lfo1_s4, lfo1_s5, lfo1_s6, lfo1_s7, "
       "lfo1_s8, lfo1_s9"},
  };
  for (const Refusal& c : cases) {
    ParamMap params;
    const auto failed = merge(params, {{c.text, 1}});
    ASSERT_FALSE(failed.ok()) << c.text;
    EXPECT_EQ(failed.error().message, c.message);
  }
  const std::string sections =
      "'. Sections: osc1-3_*, sub_*, noise_*, filter1-2_*, env1-4_*, lfo1-4_*, mod1-32_*, macro1-4, fx_<unit>_* "
      "(fx_params all=true lists everything)";
  // Neither name resembles a parameter or begins with an existing section, so the message falls
  // back to an outline of the sections.
  for (const char* name : {"osc9_x", "xy"}) {
    ParamMap params;
    EXPECT_EQ(merge(params, {{name, 1}}).error().message, "Ulvo has no parameter '" + std::string(name) + sections);
  }
  // More than 24 close names: the first 24 are listed.
  ParamMap params;
  const std::string many = merge(params, {{"mod1", 1}}).error().message;
  // Commas occur in this message just between the listed names, so 24 names leave 23 of them.
  EXPECT_EQ(std::count(many.begin(), many.end(), ','), 23);
}

}  // namespace
