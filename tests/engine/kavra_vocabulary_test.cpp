// The analog synthesizer's parameter table and vocabulary: positions, kinds, value names and
// aliases, typed texts, merging with its messages, suggestions and sparse maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "dsp/kavra/vocabulary.h"
#include "dsp/params.h"
#include "dsp/registry.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::kavra;

// An unknown name is a non-fatal failure here: it is reported, then position 0 (level_db) is
// returned. The calling test runs on against that row, so later mismatches in the same test may
// only be echoes of the first one.
size_t at(std::string_view name) {
  const auto i = index(name);
  EXPECT_TRUE(i.has_value()) << name;
  return i.value_or(0);
}

// These lists are quoted word for word at the end of expected failure messages. The first and
// second oscillators end their list with "variable" (stored as 6); the third stops at narrow_pulse
// (stored as 5), so texts such as "pwm" must fail for it.
const std::string WAVES7 = "triangle, sharktooth, saw, square, wide_pulse, narrow_pulse, variable";
const std::string WAVES6 = "triangle, sharktooth, saw, square, wide_pulse, narrow_pulse";

// The positions pin the table's layout at the edges of its groups, so an inserted or moved row
// shows up at once. The step rows take five positions each: step 1 starts at 104, step 2 at 109,
// and the last field of step 16 is 104 + 15 * 5 + 4 = 183, directly before out_drive.
TEST(KavraTable, PositionsAndRows) {
  const struct {
    const char* name;
    size_t position;
  } positions[] = {{"level_db", 0},     {"env_trigger", 11},     {"osc1_wave", 12},   {"osc3_fine", 26},
                   {"osc2_sync", 27},   {"osc3_keytrack", 29},   {"sub_octave", 30},  {"mix_osc1", 33},
                   {"cutoff", 39},      {"filter_velocity", 46}, {"fenv_attack_ms", 47}, {"aenv_attack_ms", 53},
                   {"lfo1_shape", 59},  {"lfo2_retrig", 66},     {"mod1_src", 67},    {"mod6_wheel", 90},
                   {"arp_on", 91},      {"seq_on", 98},          {"seq_s1_note", 104}, {"seq_s2_note", 109},
                   {"seq_s16_glide", 183}, {"out_drive", 184},   {"spring_tone", 194}};
  for (const auto& p : positions) EXPECT_EQ(index(p.name), p.position) << p.name;
  // Names match byte for byte, with no trimming and no case folding, unlike the value texts tested
  // further down. Step 17 is absent because the pattern has sixteen steps.
  for (const char* missing : {"Cutoff", " cutoff", "cutoff ", "", "seq_s17_note"})
    EXPECT_FALSE(index(missing).has_value()) << missing;

  ASSERT_EQ(std::size(KAVRA_PARAMS), 195u);
  for (size_t i = 0; i < PARAM_COUNT; ++i) {
    const ParamSpec& p = KAVRA_PARAMS[i];
    EXPECT_EQ(index(p.name), i) << p.name;  // no name twice
    // Defaults must lie inside their own range, or merging a default back in would clamp it to a
    // different value.
    EXPECT_LE(p.min, p.def) << p.name;
    EXPECT_LE(p.def, p.max) << p.name;
  }
  const BuiltinInfo* row = builtin_info("kavra");
  ASSERT_NE(row, nullptr);
  // Compares pointers, not contents: the registry row has to refer to this very table, so a copy
  // with equal values would still fail.
  EXPECT_EQ(row->params.data(), KAVRA_PARAMS);
  EXPECT_TRUE(row->instrument);

  // Rows whose families differ.
  const struct {
    const char* name;
    double min, max, def;
  } rows[] = {{"osc1_fine", -100, 100, 0}, {"osc2_fine", -100, 100, 6},   {"osc3_fine", -100, 100, -5},
              {"osc3_wave", 0, 5, 0},      {"osc2_wave", 0, 6, 2},        {"fenv_decay_ms", 1, 10000, 320},
              {"aenv_decay_ms", 1, 10000, 300}, {"fenv_sustain", 0, 1, 0.25}, {"aenv_sustain", 0, 1, 1},
              {"aenv_release_ms", 1, 10000, 110}, {"lfo2_rate", 0.02, 50, 0.4}, {"mod1_amount", -1, 1, 0.02},
              {"mod2_amount", -1, 1, 0},   {"mod1_wheel", 0, 1, 1},       {"mod6_src", 0, 10, 0},
              {"delay_feedback", 0, 0.95, 0.35}, {"delay_sync", 0, 13, 9}, {"arp_swing", 0, 0.5, 0},
              {"seq_s7_on", 0, 1, 1},      {"cutoff", 20, 20000, 1200},  {"keytrack", 0, 3, 1}};
  for (const auto& r : rows) {
    const ParamSpec& p = KAVRA_PARAMS[at(r.name)];
    EXPECT_EQ(p.min, r.min) << r.name;
    EXPECT_EQ(p.max, r.max) << r.name;
    EXPECT_EQ(p.def, r.def) << r.name;
  }
}

// The kind decides what merging does with a fraction: transpose is stepped, so -2.5 is stored as
// -3, while tune is continuous and keeps 3.3.
TEST(KavraTable, KindsFollowTheUnit) {
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"transpose", STEPPED}, {"tune", CONTINUOUS}, {"seq_length", STEPPED}, {"arp_octaves", STEPPED},
               {"osc2_sync", SWITCH},  {"slope", CHOICE},    {"osc1_fine", CONTINUOUS}, {"seq_s3_note", STEPPED},
               {"osc1_shape", CONTINUOUS}, {"cutoff", CONTINUOUS}, {"level_db", CONTINUOUS}};
  for (const auto& c : cases) EXPECT_EQ(kind(at(c.name)), c.kind) << c.name;
}

// Every choice has exactly max + 1 names; no other kind has any.
TEST(KavraTable, ValueNamesCoverEveryChoice) {
  for (size_t i = 0; i < PARAM_COUNT; ++i) {
    const auto names = enum_names(i);
    if (kind(i) == CHOICE) {
      // This has to be an ASSERT, since the next line reads through the optional.
      ASSERT_TRUE(names.has_value()) << KAVRA_PARAMS[i].name;
      // Stored numbers run from 0 to max and index this list, so osc3_wave with a maximum of 5
      // needs six names. One name too few would leave a legal stored value without a text.
      EXPECT_EQ(static_cast<double>(names->size()), KAVRA_PARAMS[i].max + 1) << KAVRA_PARAMS[i].name;
    } else {
      EXPECT_FALSE(names.has_value()) << KAVRA_PARAMS[i].name;
    }
  }
  const struct {
    const char* name;
    std::vector<std::string_view> names;
  } lists[] = {
      {"osc3_wave", {"triangle", "sharktooth", "saw", "square", "wide_pulse", "narrow_pulse"}},
      {"sub_wave", {"square", "sine"}},
      {"sub_octave", {"-1", "-2"}},
      {"osc2_octave", {"32", "16", "8", "4", "2"}},
      {"lfo2_shape", {"triangle", "square", "saw_up", "saw_down", "sine", "sample_hold", "smooth_random"}},
      {"delay_sync",
       {"off", "4/1", "2/1", "1/1", "1/2", "1/4d", "1/4", "1/4t", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"}},
      {"mod4_dst", {"none", "pitch", "osc2_pitch", "cutoff", "resonance", "wave", "pwm", "amp", "drive"}},
      {"seq_rate", {"1/4", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"}},
      {"keytrack", {"off", "third", "two_thirds", "full"}},
      {"env_trigger", {"retrigger", "legato"}},
  };
  for (const auto& l : lists) {
    const auto names = enum_names(at(l.name));
    ASSERT_TRUE(names.has_value()) << l.name;
    // Compares order as well as spelling, because a name's place in the list is the number that
    // gets stored. Reordering a list would change what existing stored values mean.
    EXPECT_EQ(std::vector<std::string_view>(names->begin(), names->end()), l.names) << l.name;
  }
  // Defaults named as the table's notes give them.
  EXPECT_EQ(enum_text(at("delay_sync"), 9), "1/8");
  // A choice's name may look like a number but is not the stored value: "24" is stored as 3 here.
  EXPECT_EQ(enum_text(at("slope"), 3), "24");
  EXPECT_EQ(enum_text(at("keytrack"), 1), "third");
  EXPECT_EQ(enum_text(at("osc1_octave"), 2), "8");
  EXPECT_EQ(enum_text(at("mod1_src"), KAVRA_PARAMS[at("mod1_src")].def), "lfo1");
}

TEST(KavraTable, EnumTextRoundsAndClamps) {
  // This list has seven names, at 0 to 6. Halves round away from zero, so 4.4 gives position 4
  // (1/16) and 4.5 gives 5 (1/16t). The two ends differ: anything below the list, and NaN, gives
  // the first name, but 6.5 rounds to 7 and gives no text at all instead of the last name.
  const size_t rate = at("arp_rate");
  const struct {
    double x;
    std::optional<std::string_view> text;
  } cases[] = {{4.4, "1/16"},   {4.5, "1/16t"}, {-3, "1/4"}, {7, std::nullopt}, {6.49, "1/32"},
               {std::nan(""), "1/4"}, {-0.5, "1/4"}, {6.5, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(enum_text(rate, c.x), c.text) << c.x;
  EXPECT_FALSE(enum_text(at("cutoff"), 0).has_value());
  // A switch has no names either, although on/off texts are accepted for it as input.
  EXPECT_FALSE(enum_text(at("osc2_sync"), 1).has_value());
}

TEST(KavraVocabulary, Key) {
  // The normal form used to compare texts is lower case, without spaces, underscores, ampersands,
  // apostrophes or non-ASCII letters. Digits, minus and slash survive, which keeps names such as
  // "-1" and "1/4" distinct.
  EXPECT_EQ(key("Sample & Hold"), "samplehold");
  EXPECT_EQ(key(" -1/3 dB_x'é"), "-1/3dbx");
}

// (parameter, text, stored number or the failure's message).
struct TextCase {
  // An empty message means the text must be accepted and give exactly the value. With a message
  // set, the text must be refused with those words and the value is ignored, so the failure rows
  // just carry 0 there.
  const char* name;
  const char* text;
  double value;
  std::string message = {};
};

void check(const TextCase& c) {
  // The result has two layers: the outer optional is empty when the parameter name is unknown, and
  // the inner result holds either the number or the reason the text was refused. A failed ASSERT
  // leaves only this helper, so the caller's loop still goes on to its next case.
  const auto got = string_value(c.name, c.text);
  ASSERT_TRUE(got.has_value()) << c.name;
  if (c.message.empty()) {
    ASSERT_TRUE(got->ok()) << c.name << " '" << c.text << "': " << got->error().message;
    EXPECT_EQ(got->value(), c.value) << c.name << " '" << c.text << "'";
  } else {
    ASSERT_FALSE(got->ok()) << c.name << " '" << c.text << "' gave " << got->value();
    EXPECT_EQ(got->error().message, c.message) << c.name << " '" << c.text << "'";
  }
}

TEST(KavraVocabulary, ChoiceTextsAliasesAndDigits) {
  const std::string not_a = " is not a choice for ";
  // Texts are resolved per parameter, so one word can have several results. "key" is 3 for
  // keytrack but 8 as a modulation source; "1" is 3 for keytrack, 0 for sub_octave and refused for
  // slope. When adding an alias, check that it stays confined to the parameters meant to take it.
  const TextCase cases[] = {
      // LFO shapes and the random aliases, which only LFOs take.
      {"lfo1_shape", "Sample & Hold", 5},
      {"lfo1_shape", "S&H", 5},
      {"lfo1_shape", "random", 5},
      {"lfo1_shape", "sh", 5},
      {"lfo1_shape", "sample and hold", 5},
      {"lfo2_shape", "ramp", 2},
      {"lfo2_shape", "Sawtooth", 2},
      {"lfo2_shape", "ramp down", 3},
      {"lfo1_shape", "smooth", 6},
      {"lfo1_shape", "Smooth Random", 6},
      {"osc1_wave", "random", 0, "'random'" + not_a + "osc1_wave. Use one of: " + WAVES7},
      {"osc1_wave", "sh", 0, "'sh'" + not_a + "osc1_wave. Use one of: " + WAVES7},
      // Waves.
      {"osc1_wave", "Wide Pulse", 4},
      {"osc1_wave", "wide-pulse", 4},
      {"osc1_wave", "wide", 4},
      {"osc1_wave", "pulse", 4},
      {"osc1_wave", "narrow", 5},
      {"osc1_wave", "pwm", 6},
      {"osc1_wave", "morph", 6},
      {"osc2_wave", "var", 6},
      {"osc2_wave", "ramp", 2},
      {"osc2_wave", "sawtooth", 2},
      {"osc2_wave", "tri", 0},
      {"osc2_wave", "Tri-Saw", 1},
      {"osc2_wave", "shark", 1},
      {"osc3_wave", "pwm", 0, "'pwm'" + not_a + "osc3_wave. Use one of: " + WAVES6},
      {"osc3_wave", "Square", 3},
      // Key tracking: digits and words as the amounts they stand for.
      {"keytrack", "1", 3},
      {"keytrack", "on", 3},
      {"keytrack", "100", 3},
      {"keytrack", "key", 3},
      {"keytrack", "KBD", 3},
      {"keytrack", "0", 0},
      {"keytrack", "1/3", 1},
      {"keytrack", "1-3", 1},
      {"keytrack", "13", 1},
      {"keytrack", "one third", 1},
      {"keytrack", "2/3", 2},
      {"keytrack", "Two Thirds", 2},
      {"mod3_src", "key", 8},
      {"mod3_src", "kbd", 8},
      // Sources and destinations.
      {"mod1_src", "none", 0},
      {"mod2_src", "MW", 9},
      {"mod2_src", "wheel", 9},
      {"mod2_src", "pressure", 10},
      {"mod2_src", "vel", 7},
      {"mod2_src", "contour", 4},
      {"mod2_src", "Filter Envelope", 4},
      {"mod2_src", "loudness", 5},
      {"mod2_src", "amp env", 5},
      {"mod2_src", "LFO 2", 2},
      {"mod5_dst", "filter", 3},
      {"mod5_dst", "res", 4},
      {"mod5_dst", "emphasis", 4},
      {"mod5_dst", "VCA", 7},
      {"mod5_dst", "osc2", 2},
      {"mod5_dst", "shape", 5},
      {"mod5_dst", "pulse width", 6},
      {"mod5_dst", "pwm", 6},
      {"mod5_dst", "Osc2 Pitch", 2},
      {"arp_mode", "filter", 0, "'filter'" + not_a + "arp_mode. Use one of: up, down, up_down, order, random"},
      // Sub octave: digits mean octaves below.
      {"sub_octave", "1", 0},
      {"sub_octave", "-1", 0},
      {"sub_octave", " -1 ", 0},
      {"sub_octave", "2", 1},
      {"sub_octave", "-2", 1},
      {"sub_octave", "3", 0, "'3'" + not_a + "sub_octave. Use one of: -1, -2"},
      // Slope in dB or poles; footage digits are names, not positions.
      {"slope", "24", 3},
      {"slope", "24 dB", 3},
      {"slope", "4-pole", 3},
      {"slope", "6dB", 0},
      {"slope", "12", 1},
      {"slope", "3 pole", 2},
      {"slope", "1", 0, "'1'" + not_a + "slope. Use one of: 6, 12, 18, 24"},
      {"osc1_octave", "8", 2},
      {"osc1_octave", "8'", 2},
      {"osc1_octave", "16", 1},
      {"osc1_octave", "2", 4},
      {"osc1_octave", "0", 0, "'0'" + not_a + "osc1_octave. Use one of: 32, 16, 8, 4, 2"},
      // Syncs.
      {"delay_sync", "none", 0},
      {"delay_sync", "free", 0},
      {"lfo1_sync", "1/4d", 5},
      {"lfo1_sync", "1/16T", 12},
      {"lfo2_sync", "4/1", 1},
      {"arp_rate", "1/8 t", 3},
      {"lfo1_sync", "13", 0, "'13'" + not_a + "lfo1_sync. Use one of: off, 4/1, 2/1, 1/1, 1/2, 1/4d, 1/4, "
                                              "1/4t, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32"},
      // The short words.
      {"arp_mode", "ping-pong", 2},
      {"arp_mode", "Up Down", 2},
      {"arp_mode", "as played", 3},
      {"priority", "lowest", 1},
      {"priority", "HIGHEST", 2},
      {"voicing", "paraphonic", 1},
      {"voicing", "duophonic", 1},
      {"glide_curve", "exp", 1},
      {"glide_curve", "lin", 0},
      {"glide_mode", "legato", 1},
      {"noise_type", "Pink", 1},
      {"env_trigger", "retrigger", 0},
  };
  for (const auto& c : cases) check(c);
  // Called directly on a numeric parameter, the choice lookup refuses with its own message. Texts
  // that come through string_value for such a parameter are read as numbers instead.
  const auto numeric = enum_value(at("cutoff"), "high");
  ASSERT_FALSE(numeric.ok());
  EXPECT_EQ(numeric.error().message, "'cutoff' is a number, not a named choice");
  // The message quotes the text exactly as passed.
  const auto odd = enum_value(at("voicing"), " Trio ");
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().message, "' Trio ' is not a choice for voicing. Use one of: mono, duo");
}

TEST(KavraVocabulary, SwitchesAndNumbers) {
  // For numbers, letters are dropped from the end only and what remains must be a complete number.
  // "2.5 kHz" therefore gives 2.5, not 2500; "1e3Hz" loses "Hz" and gives 1000; "1e" loses its "e"
  // and gives 1. "inf" and "nan" consist only of letters, so nothing is left to read, and "0x10"
  // fails on the letter in its middle. Range and rounding are left to merge, which is why 50000
  // and 2.6 pass unchanged.
  const TextCase cases[] = {
      {"osc2_sync", "Yes", 1},
      {"osc2_sync", " on ", 1},
      {"osc2_sync", "TRUE", 1},
      {"osc2_sync", "1", 1},
      {"delay_on", "off", 0},
      {"delay_on", "No", 0},
      {"delay_on", "false", 0},
      {"delay_on", "0", 0},
      {"osc2_sync", "enabled", 0, "osc2_sync is on/off"},
      {"osc2_sync", "2", 0, "osc2_sync is on/off"},
      // Unit letters are dropped, not interpreted.
      {"cutoff", "2.5 kHz", 2.5},
      {"delay_ms", "350 ms", 350},
      {"level_db", "-6dB", -6},
      {"level_db", "+3", 3},
      {"tune", " 12.5 cents ", 12.5},
      {"cutoff", "1e3Hz", 1000},
      {"cutoff", ".5", 0.5},
      {"cutoff", "7.", 7},
      {"cutoff", "50000", 50000},  // no range check here
      {"transpose", "-7 st", -7},
      {"transpose", "2.6", 2.6},
      {"cutoff", "1200 µs", 1200},    // a non-ASCII letter is alphabetic too
      {"cutoff", "12 Ⅻ", 12},       // so is a letter number
      {"cutoff", "Ⅻ 1", 0, "cutoff needs a number"},
      {"delay_ms", "ms", 0, "delay_ms needs a number"},
      {"delay_ms", "", 0, "delay_ms needs a number"},
      {"delay_ms", "1,5", 0, "delay_ms needs a number"},
      {"delay_ms", "0x10", 0, "delay_ms needs a number"},
      {"delay_ms", "inf", 0, "delay_ms needs a number"},
      {"delay_ms", "nan", 0, "delay_ms needs a number"},
      {"delay_ms", "1e", 1},  // the exponent letter goes with the unit letters
      {"delay_ms", "- 5", 0, "delay_ms needs a number"},
      {"slope", "18 dB", 2},
  };
  for (const auto& c : cases) check(c);
  // An unknown name yields an empty optional, not an error message. Parameter names stay
  // case-sensitive here even though value texts do not.
  EXPECT_FALSE(string_value("nosuch", "1").has_value());
  EXPECT_FALSE(string_value("Cutoff", "1").has_value());
}

TEST(KavraVocabulary, MergeClampsRoundsAndStopsAtTheFirstFailure) {
  // Stepped, switch and choice values are rounded with halves away from zero: 2.5 becomes 3, -2.5
  // becomes -3, and a switch at 0.5 turns on. The range limits what is finally stored: seq_length
  // 0.2 would round to 0 but is stored as its minimum, 1, and slope 9 as 3.
  const struct {
    const char* name;
    double in, stored;
  } stored[] = {{"cutoff", 50000, 20000}, {"cutoff", -1, 20},    {"osc1_semi", 7.4, 7},
                {"arp_octaves", 2.5, 3},  {"transpose", -2.5, -3}, {"tune", 3.3, 3.3},
                {"osc2_sync", 0.5, 1},    {"slope", 9, 3},        {"lfo1_rate", 0.001, 0.02},
                {"seq_length", 0.2, 1}};
  for (const auto& s : stored) {
    ParamMap m;
    ASSERT_TRUE(merge(m, {{s.name, s.in}}).ok()) << s.name;
    // Compares the whole map, so merge may store the given name and nothing else, not even
    // defaults.
    EXPECT_EQ(m, (ParamMap{{s.name, s.stored}})) << s.name;
  }
  // Infinity is refused like NaN and not clamped to the maximum, and the value already in the map
  // stays.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    ParamMap m = {{"cutoff", 1000}};
    const auto status = merge(m, {{"cutoff", bad}});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "cutoff must be a finite number");
    EXPECT_EQ(m.at("cutoff"), 1000);
  }
  // Names are taken in byte order: "cutoff" before "zzz", "aaa" before "cutoff".
  ParamMap m = {{"tune", 5}};
  EXPECT_FALSE(merge(m, {{"cutoff", 500}, {"zzz", 1}}).ok());
  // Merging is not all or nothing: entries ahead of the failing one remain stored. A caller that
  // needs the old map after a failure must merge into a copy.
  EXPECT_EQ(m, (ParamMap{{"cutoff", 500}, {"tune", 5}}));
  ParamMap n = {{"tune", 5}};
  EXPECT_FALSE(merge(n, {{"aaa", 1}, {"cutoff", 500}}).ok());
  EXPECT_EQ(n, (ParamMap{{"tune", 5}}));
  // The plug-in core's merge for this row is this one.
  ParamMap core;
  const auto status = merge_params("kavra", core, {{"Cutoff", 1}});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "Kavra has no parameter 'Cutoff'. Close: cutoff");
  // The same map is used again, so the comparison below also shows that the refused merge left
  // nothing in it. Another row rounds in the same way: 7.6 semitones become 8.
  ASSERT_TRUE(merge_params("sunfell", core, {{"osc1_semi", 7.6}}).ok());
  EXPECT_EQ(core, (ParamMap{{"osc1_semi", 8}}));
}

TEST(KavraVocabulary, SuggestionsForUnknownNames) {
  // The fallback text for when no parameter name is close. It is written out by hand here, so a
  // new or renamed group of parameters has to be added to it.
  const std::string sections =
      "Sections: osc1-3_*, osc2_sync, osc3_lfo, sub_*, noise_type, mix_*, feedback, cutoff, resonance, slope, "
      "drive, keytrack, env_amount, fenv_*, aenv_*, lfo1-2_*, mod1-6_*, glide_*, voicing, arp_*, seq_*, "
      "out_drive, delay_*, spring_*";
  // Matching ignores case and may hit the middle of a name, as "ATTACK" does. If the whole name
  // finds nothing, the part before the first "_" is tried: "spring_size" falls back to "spring".
  // "mod7" occurs in no name, and "_z" has nothing before its underscore, so both end at the
  // section list instead of matching everything.
  const struct {
    const char* name;
    std::string after;
  } cases[] = {
      {"Cutoff", "Close: cutoff"},
      {"seq_s17_note", "Close: seq_on, seq_rate, seq_length, seq_gate, seq_latch"},
      {"osc", "Close: osc1_wave, osc1_shape, osc1_octave, osc1_semi, osc1_fine, osc2_wave, osc2_shape, "
              "osc2_octave, osc2_semi, osc2_fine, osc3_wave, osc3_shape, osc3_octave, osc3_semi, osc3_fine, "
              "osc2_sync"},
      {"mod7_src", sections},
      {"_z", sections},
      {"ATTACK", "Close: fenv_attack_ms, aenv_attack_ms"},
      {"spring_size", "Close: spring_on, spring_decay, spring_mix, spring_tone"},
      {"filter", "Close: filter_velocity"},
      {"filter env", sections},  // no "_": the whole name is the prefix
  };
  for (const auto& c : cases) {
    ParamMap m;
    const auto status = merge(m, {{c.name, 1}});
    ASSERT_FALSE(status.ok()) << c.name;
    // The unknown name is quoted as it was passed, in its original case, even though the search
    // for close names ignores case.
    EXPECT_EQ(status.error().message, "Kavra has no parameter '" + std::string(c.name) + "'. " + c.after);
  }
}

TEST(KavraVocabulary, SparseAndDefaults) {
  const ParamMap all = defaults();
  ASSERT_EQ(all.size(), 195u);
  EXPECT_EQ(all.at("osc2_fine"), 6);
  EXPECT_EQ(all, default_params("kavra"));
  EXPECT_TRUE(sparse(all).empty());
  ParamMap m = all;
  // A difference of 1e-10 counts as equal to the default and is dropped, while the 1e-8 on the
  // next line is kept, so the tolerance has to lie between them. Unknown names are dropped as
  // well.
  m["cutoff"] = 1200 + 1e-10;
  m["tune"] = 1e-8;
  m["nosuch"] = 4;
  m["osc3_fine"] = -5.5;
  EXPECT_EQ(sparse(m), (ParamMap{{"osc3_fine", -5.5}, {"tune", 1e-8}}));
  EXPECT_EQ(value(m, at("osc3_fine")), -5.5);
  // A missing entry reads as the table's default. That makes a sparse map enough to restore the
  // full settings.
  EXPECT_EQ(value({}, at("osc3_fine")), -5);
  EXPECT_EQ(value({{"cutoff", 1e6}}, at("cutoff")), 1e6);  // not clamped
}

// Simultaneous first callers all see the finished map.
TEST(KavraVocabulary, IndexFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<size_t> found(8, 0);
  // Each thread counts in its own element, and the vector is sized before any thread starts, so
  // the threads share no counter and need no lock. Only the name lookup itself is contended.
  for (size_t t = 0; t < found.size(); ++t)
    threads.emplace_back([&found, t] {
      for (size_t i = 0; i < PARAM_COUNT; ++i)
        if (index(KAVRA_PARAMS[i].name) == i) ++found[t];
    });
  // Joining comes before the counts are read: it makes the threads' writes visible here and keeps
  // the vector they refer to alive until they are done.
  for (auto& th : threads) th.join();
  for (size_t f : found) EXPECT_EQ(f, PARAM_COUNT);
}

}  // namespace
