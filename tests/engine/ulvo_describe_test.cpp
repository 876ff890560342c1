// The wavetable synthesizer told in words: value and depth texts, macro labels, number texts
// against Python's shortest repr digits (tools/oracles/ulvo_numbers_golden.py), and whole
// descriptions, which Python's json module reads back unchanged with their keys in order.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <string>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/tables.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/write.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using patch::describe;

// The lookup is dereferenced unchecked, so the name must be a known parameter.
size_t row(std::string_view name) { return *index(name); }

TEST(UlvoTexts, ValueTexts) {
  // Results are rounded to at most three significant digits, and large values move to the bigger
  // unit: 1234.5 Hz reads 1.23 kHz and 1500 ms reads 1.5 s. Halves go away from zero, so -12.25
  // gives -12.3 and a unison of 6.5 gives 7. A switch at exactly 0.5 is still off, a choice beyond
  // its list reads "?", and a tiny negative pan becomes 0 without a minus sign. The shifter stays
  // in Hz even at -1500.
  const std::tuple<const char*, double, const char*> cases[] = {
      {"filter1_cutoff", 20000, "20 kHz"}, {"filter1_cutoff", 1234.5, "1.23 kHz"},
      {"filter1_cutoff", 632.456, "632 Hz"}, {"filter1_cutoff", 20, "20 Hz"},
      {"filter1_cutoff", 15550, "15.6 kHz"}, {"env1_attack_ms", 2, "2 ms"},
      {"env1_attack_ms", 1500, "1.5 s"},   {"env1_attack_ms", 12000, "12 s"},
      {"env1_attack_ms", 0.12345, "0.123 ms"}, {"level_db", -6, "-6 dB"},
      {"fine", 3.14159, "3.14 ct"},        {"pitch", -12.25, "-12.3 st"},
      {"osc1_octave", 2, "2"},             {"osc1_unison", 6.5, "7"},
      {"osc1_on", 1, "on"},                {"osc1_on", 0.5, "off"},
      {"mode", 2, "legato"},               {"mode", 7, "?"},
      {"fx_shimmer_decay_s", 6, "6"},      {"osc1_pos", 0.12345, "0.123"},
      {"fx_shifter_hz", -1500, "-1500 Hz"}, {"fx_comp_ratio", 4, "4"},
      {"osc1_pan", -0.0004, "0"},
  };
  for (const auto& [name, x, expected] : cases) EXPECT_EQ(patch::text(row(name), x), expected) << name << " " << x;
}

TEST(UlvoTexts, DepthTexts) {
  // The amount is a fraction of the parameter's range. A cutoff depth of 0.5 is half of log2(20000
  // / 20), about 9.97 octaves, hence +4.98 oct; a pitch depth of 0.25 gives +12 st, a quarter of
  // 48. Envelope times are told as a percentage of the range instead. Zero keeps a plus sign here,
  // unlike in number_text.
  const std::tuple<const char*, double, const char*> cases[] = {
      {"filter1_cutoff", 0.5, "+4.98 oct"}, {"env1_decay_ms", -0.25, "-25% of range"},
      {"level_db", 1, "+60 dB"},            {"pitch", 0.25, "+12 st"},
      {"fine", 0.1, "+20 ct"},              {"osc1_level", 0.5, "+0.5"},
      {"fx_shifter_hz", 0.5, "+2000"},      {"osc1_level", 0.0, "+0"},
      {"mono_below", -0.5, "-250"},
  };
  for (const auto& [name, amount, expected] : cases)
    EXPECT_EQ(patch::depth_text(row(name), amount), expected) << name << " " << amount;
}

// Routes from macro1 to each destination, in slot order.
ParamMap macro1_to(std::initializer_list<const char*> dests) {
  ParamMap params;
  // The fourth argument is the "via" source, which none of these routes has. A refused route is
  // reported by its destination, and the loop goes on.
  for (const char* d : dests) EXPECT_TRUE(patch::set_mod(params, "macro1", d, std::nullopt, 0.5)) << d;
  return params;
}

TEST(UlvoTexts, MacroLabels) {
  // A label is a single word for what the macro does: an effect's mix is named after the effect, a
  // level after its oscillator, and other parameters after the quality they change.
  const std::pair<const char*, const char*> single[] = {
      {"osc1_pos", "wave"},       {"filter1_res", "resonance"}, {"filter1_cutoff", "cutoff"},
      {"fx_dist_drive_db", "drive"}, {"fx_delay_mix", "delay"}, {"osc2_level", "osc2"},
      {"osc1_warp_amt", "warp"},  {"env1_attack_ms", "attack"}, {"pitch", "pitch"},
      {"level_db", "level"},      {"glide_ms", "glide"},        {"fx_eq_low_hz", "low"},
  };
  for (const auto& [dest, label] : single) EXPECT_EQ(patch::macro_label(macro1_to({dest}), 0), label) << dest;
  EXPECT_EQ(patch::macro_label({}, 0), "");
  EXPECT_EQ(patch::macro_label(macro1_to({"filter1_cutoff", "fx_reverb_mix"}), 0), "cutoff + reverb");
  // Both cutoffs share one label, so the second adds nothing; "wave" is the next distinct one, and
  // pitch is left out because a label joins at most two.
  EXPECT_EQ(patch::macro_label(macro1_to({"filter1_cutoff", "filter2_cutoff", "osc1_pos", "pitch"}), 0),
            "cutoff + wave");
  // Macros are counted from 0 here, so 1 means macro2, which has no route and therefore no label.
  EXPECT_EQ(patch::macro_label(macro1_to({"filter1_cutoff"}), 1), "");
  EXPECT_EQ(patch::short_label("filter1_cutoff"), "filter1 cutoff");
  EXPECT_EQ(patch::short_label("fx_delay_time_ms"), "fx delay time");
  // The envelope index also starts at 0, so 1 picks env2. Only hold and sustain are given; attack,
  // decay and release are filled in from the defaults.
  EXPECT_EQ(patch::env_text({{"env2_hold_ms", 50}, {"env2_sustain", 0.25}}, 1),
            "A 2 ms D 400 ms S 0.25 R 200 ms hold 50 ms");
}

TEST(UlvoTexts, NumbersCarryPythonsShortestDigitsWithoutExponent) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/ulvo_number_texts.tsv");
  std::string line;
  size_t rows = 0;
  while (std::getline(in, line)) {
    // Each line holds a number, a tab and the text expected for it.
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    double v = 0;
    // Parsing stops at the tab and does not depend on the locale, so the double is the one nearest
    // to the written digits.
    ASSERT_EQ(std::from_chars(line.data(), line.data() + tab, v).ec, std::errc()) << line;
    EXPECT_EQ(patch::number_text(v), line.substr(tab + 1)) << line;
    ++rows;
  }
  // A file that cannot be opened yields no lines, and the loop alone would then pass without
  // having checked anything.
  EXPECT_GT(rows, 20u);
  // The second argument asks for a plus sign, which is given to positive numbers only: zero stays
  // bare.
  EXPECT_EQ(patch::number_text(0.5, true), "+0.5");
  EXPECT_EQ(patch::number_text(-2, true), "-2");
  EXPECT_EQ(patch::number_text(0, true), "0");
}

// Splits the summary at its line breaks. The text after the last break is always added, so an
// empty summary gives one empty line.
std::vector<std::string> lines_of(const plenvor::json::Value& d) {
  std::vector<std::string> out;
  std::string s = d["summary"].get<std::string>();
  for (size_t start = 0;;) {
    const size_t end = s.find('\n', start);
    // At the last line end is npos, which makes the count larger than the text; substr cuts it to
    // what remains.
    out.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

TEST(UlvoDescribe, DefaultsGiveFourLines) {
  const auto d = describe({}, std::nullopt);
  EXPECT_EQ(d["free_mod_slots"], 32);
  EXPECT_EQ(d["mods"], plenvor::json::Value::array());
  EXPECT_TRUE(d["preset"].is_null());
  // Only parts that are switched on or in use get a line, so the other oscillators, the filters
  // and the LFOs are missing here.
  const std::vector<std::string> expected = {
      "poly 12 voices, level -6 dB",
      "osc1: " + tables::names()[0] + " pos 0, level 0.7 -> filter1",
      "env1 (amp): A 2 ms D 300 ms S 1 R 120 ms, velocity->level 0.6",
      "fx: none",
  };
  EXPECT_EQ(lines_of(d), expected);
  // A preset name is put in front of the first line.
  EXPECT_EQ(lines_of(describe({}, "Warm Pad"))[0], "\"Warm Pad\": poly 12 voices, level -6 dB");
}

// Sets values away from their defaults in most sections, so that the optional pieces of the
// summary appear.
ParamMap busy_sound() {
  ParamMap params{{"mode", 2},           {"glide_ms", 70},          {"glide_legato", 1},     {"pitch", -12},
                  {"osc2_on", 1},        {"osc2_octave", -1},       {"osc2_semi", 7},        {"osc2_unison", 5},
                  {"osc2_warp", 6},      {"osc2_warp_amt", 0.25},   {"osc2_pan", -0.3},      {"osc2_phase_rand", 0},
                  {"sub_on", 1},         {"noise_on", 1},           {"filter1_on", 1},       {"filter1_type", 8},
                  {"filter1_cutoff", 1234.5}, {"filter2_on", 1},    {"filter2_mix", 0.5},    {"lfo2_shape", 7},
                  {"lfo2_steps", 3},     {"lfo2_s1", 1},            {"lfo2_s2", -0.5},       {"lfo2_sync", 10},
                  {"lfo2_retrig", 0},    {"fx_delay_on", 1},        {"fx_delay_ping_pong", 1}, {"fx_eq_on", 1},
                  {"fx_delay_pos", 1},   {"fx_shimmer_on", 1},      {"macro1", 0.25}};
  // The two routes take slots 1 and 2 in this order. The first one also has a "via" source, lfo2.
  EXPECT_TRUE(patch::set_mod(params, "lfo1", "filter1_cutoff", "lfo2", 0.3));
  EXPECT_TRUE(patch::set_mod(params, "macro1", "fx_delay_mix", std::nullopt, -0.5));
  return params;
}

TEST(UlvoDescribe, EveryLineOfABusySound) {
  const auto d = describe(busy_sound(), "Busy");
  // Two routes are set, so 32 - 2 = 30 slots remain.
  EXPECT_EQ(d["free_mod_slots"], 30);
  // The cutoff depth of 0.3 is 0.3 * 9.97 = 2.99 octaves. Three LFO steps are shown although only
  // two are set; the third is the default 0. lfo1 has a line merely because a route uses it, and
  // the effects begin with the delay, whose position was set to 1.
  const std::vector<std::string> expected = {
      "\"Busy\": legato, glide 70 ms (legato only), level -6 dB, pitch -12 st",
      "osc1: " + tables::names()[0] + " pos 0, level 0.7 -> filter1",
      "osc2: " + tables::names()[0] + " pos 0, -1 oct, +7 st, unison 5 detune 0.2 blend 0.8 width 0.8, warp fm 0.25 "
                                      "from osc1, level 0.7, pan -0.3, fixed phase -> filter1",
      "sub: sine -1 oct, level 0.6 -> direct",
      "noise: white level 0.3 color 0 -> filter1",
      "filter1: comb 1.23 kHz res 0.1 morph 0",
      "filter2: lp12 20 kHz res 0.1 mix 0.5",
      "filters: serial, balance 0.5",
      "env1 (amp): A 2 ms D 300 ms S 1 R 120 ms, velocity->level 0.6",
      "lfo1: sine 2 Hz",
      "lfo2: steps 1/8 free [1 -0.5 0]",
      "mods: lfo1 -> filter1_cutoff +2.99 oct via lfo2; macro1 -> fx_delay_mix -0.5",
      "macros: macro1 = 0.25 (delay)",
      "fx: delay 350 ms fb 0.35 ping-pong mix 0.25 > eq low 0 dB @ 120 Hz, mid 0 dB @ 1 kHz, high 0 dB @ 7 kHz > "
      "shimmer 6 s octave amount 0.4 mix 0.3",
  };
  EXPECT_EQ(lines_of(d), expected);
  // Slots are numbered from 1 in the answer, while the list itself is indexed from 0.
  EXPECT_EQ(d["mods"][0], (plenvor::json::Value{{"amount", 0.3}, {"from", "lfo1"}, {"slot", 1},
                                                {"to", "filter1_cutoff"}, {"via", "lfo2"}}));
}

// Python's json module reads each text back to the same values, keys in the same order.
TEST(UlvoDescribe, PythonReadsStatesAndDescriptionsBack) {
  // Each text holds something that needs care in JSON: quotes and a non-ASCII letter next to an
  // empty table entry, a byte that is not UTF-8, and a line break in a preset name. Python decodes
  // the file strictly, so the stray byte must not reach it raw, and the breaks must be escaped
  // because the file holds one text per line.
  std::vector<std::string> texts = {
      *patch::State::encode({"Reese \"wide\" \xc3\xa9", {std::nullopt, recipes::UserTable{"t", "", 1, 1, "AAAA"}}}),
      *patch::State::encode({"\xff broken", {}}),
      plenvor::json::write_compact(describe({}, std::nullopt)),
      plenvor::json::write_compact(describe(busy_sound(), "Busy \n line")),
  };
  const std::string file = plenvor::test::scratch_file("ulvo", "texts.jsonl");
  {
    // The inner block closes the stream, so everything is written out before Python opens the
    // file.
    std::ofstream out(file);
    for (const auto& t : texts) out << t << "\n";
  }
  // Python's defaults would put spaces after separators and escape non-ASCII letters; both are
  // turned off so that its output can match write_compact byte for byte.
  const std::string command =
      "/usr/bin/python3 -c \"import json, sys\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    print(json.dumps(json.loads(line), separators=(',', ':'), ensure_ascii=False))\" " + file;
  const auto o = plenvor::test::run(command);
  ASSERT_EQ(o.status, 0) << command;
  std::string expected;
  // Built by parsing and writing each text again, with the newline that Python's print adds.
  for (const auto& t : texts) expected += plenvor::json::write_compact(plenvor::json::Value::parse(t)) + "\n";
  EXPECT_EQ(o.out, expected);
  // The comparison above uses rewritten texts. Finding each original in the output as well shows
  // that its own bytes came back, not just equal values.
  for (const auto& t : texts) EXPECT_NE(o.out.find(t), std::string::npos) << t;
}

}  // namespace
