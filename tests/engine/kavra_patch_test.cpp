// The analog synthesizer's patch requests, saved state and description over a parameter map.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"
#include "json/write.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using namespace plenvor;
using namespace plenvor::dsp::kavra;
using json::Value;

// Both dereferences are unchecked: the first takes the value out of the lookup result, the second
// follows the preset pointer inside it. A name passed here must therefore be one the preset table
// can find.
const presets::Preset& factory(std::string_view name) { return **presets::find(name); }

// Applies the request to a map holding one changed value; the preset it names, or the message.
std::string applied(const Value& request, dsp::ParamMap& map) {
  // The result has three outcomes: an error with a message, success with a preset, and success
  // with a null preset when the request loaded none.
  auto r = patch::apply(map, request);
  if (!r) return r.error().message;
  // An empty string means the request succeeded without loading a preset. Refusals come back
  // through the same string, so a case that expects "" also fails on an unexpected error message.
  return *r ? std::string((*r)->name) : "";
}

// The starting cutoff of 444 shows which base was used: 444 means the map was kept, 1200 means it
// was reset to the defaults, and another value comes from a preset or from "params".
TEST(KavraPatchApply, StartingPoints) {
  struct Case {
    Value request;
    std::string preset;  // the preset it loads, or empty
    double cutoff;       // the map's cutoff afterwards
  };
  const double acid = factory("Acid Wire").params.at("cutoff");
  // Requests that are not objects, and "init", "category" or "preset" values of the wrong type,
  // are ignored rather than refused. A preset wins over "init", and "params" go on top of the
  // preset whatever the key order, hence 800 with Acid Wire. A category without a usable preset
  // name still picks a preset. The last case expects index 31 + 19 + 10 + 8 + 10 = 78, so adding
  // or moving presets ahead of that entry changes the answer.
  const Case cases[] = {
      {Value(5), "", 444},
      {Value("Acid Wire"), "", 444},
      {Value::object(), "", 444},
      {Value{{"init", true}}, "", 1200},
      {Value{{"init", 1}}, "", 444},
      {Value{{"preset", "Acid Wire"}, {"init", true}}, "Acid Wire", acid},
      {Value{{"params", {{"cutoff", 800}}}, {"preset", "Acid Wire"}}, "Acid Wire", 800},
      {Value{{"category", "Bass"}}, "Rubber Funk", 800},
      {Value{{"category", "bass"}, {"preset", "ACID"}}, "Acid Wire", acid},
      {Value{{"category", "bass"}, {"preset", "funky acid"}}, "Rubber Funk", 800},
      {Value{{"category", 5}, {"preset", "acid wire"}}, "Acid Wire", acid},
      {Value{{"preset", 5}, {"category", "sequence"}}, std::string(presets::all()[31 + 19 + 10 + 8 + 10].name),
       presets::all()[31 + 19 + 10 + 8 + 10].params.at("cutoff")},
  };
  for (const Case& c : cases) {
    dsp::ParamMap map{{"cutoff", 444}};
    EXPECT_EQ(applied(c.request, map), c.preset) << c.request.dump();
    // Even a request that changes nothing fills in the missing parameters, so a map that began
    // with one entry ends up complete.
    EXPECT_EQ(map.size(), PARAM_COUNT) << c.request.dump();
    EXPECT_EQ(map.at("cutoff"), c.cutoff) << c.request.dump();
  }
  dsp::ParamMap map;
  ASSERT_EQ(applied(Value{{"preset", "Elastic Thumb"}}, map), "Elastic Thumb");
  // Whole-map equality from an empty start shows that loading a preset adds nothing to the
  // preset's own values and drops none of them.
  EXPECT_EQ(map, factory("Elastic Thumb").params);
}

TEST(KavraPatchApply, ParametersRowsAndPattern) {
  dsp::ParamMap map;
  // Choice parameters take the value a player would name, and the map stores its index: slope 12
  // is second in 6, 12, 18, 24 and becomes 1, while octave "4" is fourth in 32, 16, 8, 4, 2 and
  // becomes 3, as a string or a number alike. Booleans become 1 and 0, and a level of 40 is
  // limited to 12 instead of refused.
  const Value request = Value::parse(R"({"pattern": "0 12! r", "mods": [{"from": "lfo2", "to": "cutoff",
      "amount": 0.2}, {"from": "lfo2", "to": "cutoff", "amount": -0.4}], "params": {"slope": 12, "osc1_octave": 16,
      "sub_octave": -2, "osc2_octave": "4", "keytrack": "full", "arp_on": true, "seq_on": false, "level_db": 40}})");
  ASSERT_EQ(applied(request, map), "");
  // Two entries for the same route leave the later amount, -0.4, in row 2 and do not reach row 3.
  // Pattern steps count from 1: "0 12! r" gives length 3, note 12 with an accent on step 2, and
  // step 3 off. The explicit seq_on of false holds although a pattern was given.
  const std::pair<const char*, double> expected[] = {
      {"slope", 1},        {"osc1_octave", 1},   {"sub_octave", 1},     {"osc2_octave", 3},
      {"keytrack", 3},     {"arp_on", 1},        {"seq_on", 0},         {"level_db", 12},
      {"mod2_src", 2},     {"mod2_dst", 3},      {"mod2_amount", -0.4}, {"mod3_src", 0},
      {"seq_length", 3},   {"seq_s2_accent", 1}, {"seq_s3_on", 0},      {"seq_s2_note", 12},
  };
  for (const auto& [name, v] : expected) EXPECT_EQ(map.at(name), v) << name;
}

TEST(KavraPatchApply, Refusals) {
  const std::string categories = "bass, lead, brass, keys, pad, sequence, arp, sync, fx, perc, modern";
  // The category is lowercased but not trimmed, so "BASS " is reported as 'bass ', and it is
  // refused before the preset "x" is looked up. Preset names are quoted as they were typed. In the
  // case with "zz" and "cutoff", the bad cutoff is reported first because it sorts first.
  const std::pair<Value, std::string> cases[] = {
      {Value{{"category", "drums"}}, "no category 'drums'. Categories: " + categories},
      {Value{{"category", "BASS "}, {"preset", "x"}}, "no category 'bass '. Categories: " + categories},
      {Value{{"category", "Pad"}, {"preset", "Acid"}}, "no pad preset like 'Acid'"},
      {Value{{"preset", "zzz"}}, "no Kavra preset 'zzz' (kavra_presets lists them)"},
      {Value{{"params", {{"osc1_octave", 3}}}}, "osc1_octave is one of: 32, 16, 8, 4, 2"},
      {Value{{"params", {{"slope", 5}}}}, "slope is one of: 6, 12, 18, 24"},
      {Value{{"params", {{"cutoff", nullptr}}}}, "'cutoff' needs a number or a name"},
      {Value{{"params", {{"cutoff", Value::array()}}}}, "'cutoff' needs a number or a name"},
      {Value{{"params", {{"cutof", "high"}}}}, "Kavra has no parameter 'cutof'"},
      {Value{{"params", {{"cutoff", std::nan("")}}}}, "cutoff must be a finite number"},
      {Value{{"params", {{"zz", 1}, {"cutoff", "loud"}}}}, "cutoff needs a number"},
      {Value{{"mods", {{{"from", "lfo1"}}}}}, "each mod needs 'to'"},
      {Value{{"pattern", "0 x"}},
       "'x' is not a step: a semitone number (0, 12, -5) or r for a rest, with ! accent, / glide, ~ tie"},
  };
  for (const auto& [request, message] : cases) {
    dsp::ParamMap map{{"cutoff", 444}};
    EXPECT_EQ(applied(request, map), message) << request.dump();
  }
  // The category is checked before anything changes.
  dsp::ParamMap map{{"cutoff", 444}};
  // Had "init" run before the category check, cutoff would now be 1200.
  applied(Value{{"category", "drums"}, {"init", true}}, map);
  // The map still has its single entry, so a refusal at this point does not fill in missing
  // parameters either.
  EXPECT_EQ(map, (dsp::ParamMap{{"cutoff", 444}}));
  // Keys of "params" go in byte order: "Zed" is reported before "cutoff" is looked at.
  EXPECT_EQ(applied(Value{{"params", {{"cutoff", nullptr}, {"Zed", "x"}}}}, map), "Kavra has no parameter 'Zed'");
}

// Oversized input must give the same short messages as small input, without echoing the data back.
// Wrong-typed "preset", "category" and "init" stay ignored at this size, so the last case succeeds
// with "".
TEST(KavraPatchApply, MillionElementArrays) {
  const Value wide(std::vector<double>(1000000, 1.0));
  std::string steps;
  for (int i = 0; i < 1000000; ++i) steps += "0 ";
  const std::pair<Value, std::string> cases[] = {
      {Value{{"mods", wide}}, "each mod needs 'from'"},
      {Value{{"params", {{"cutoff", wide}}}}, "'cutoff' needs a number or a name"},
      {Value{{"pattern", steps}}, "a pattern has at most 16 steps"},
      {Value{{"preset", wide}, {"category", wide}, {"init", wide}}, ""},
  };
  for (const auto& [request, message] : cases) {
    dsp::ParamMap map;
    // The request is not added to the failure output, as dumping it would print millions of
    // characters.
    EXPECT_EQ(applied(request, map), message);
  }
}

TEST(KavraPatchState, ReadAndWritten) {
  using patch::State;
  // State{} and nullopt differ: the first is readable state that names no preset, the second is
  // text that could not be accepted. An object may carry unknown keys, and a one-element array
  // gives the preset by position. A repeated key, an extra array element, a wrong type, cut-off
  // text and absent text are all rejected.
  const std::pair<std::optional<std::string>, std::optional<State>> cases[] = {
      {R"({"preset": "Acid Wire", "x": 1})", State{"Acid Wire"}},
      {R"(["Acid Wire"])", State{"Acid Wire"}},
      {"{}", State{}},
      {"[]", State{}},
      {R"({"preset": null})", State{}},
      {R"({"preset": 5})", std::nullopt},
      {R"(["a", "b"])", std::nullopt},
      {R"({"preset": "a", "preset": "b"})", std::nullopt},
      {"{\"preset\": ", std::nullopt},
      {"7", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [text, state] : cases) EXPECT_EQ(State::parse(text), state) << text.value_or("(none)");
  EXPECT_EQ(State::encode(State{"Acid \"Wire\""}), R"({"preset":"Acid \"Wire\""})");
  // An empty state encodes to no text at all, and absent text parses to nullopt, so this one value
  // does not survive a round trip as State{}.
  EXPECT_EQ(State::encode(State{}), std::nullopt);
}

// The adjacent literals join into one line with no spaces between tokens and the keys in
// alphabetical order. "arp" and "seq" are absent because both are off, whereas osc3 is listed even
// at level 0.00.
constexpr const char* ALL_DEFAULTS =
    R"({"age":0.2,"amp_env":"A 1 ms D 300 ms S 1.00 R 110 ms, velocity 0.30","changed":{},)"
    R"("filter":"ladder 24 dB, cutoff 1.20 kHz, resonance 0.15, drive 0.15, keytrack third, envelope +0.40",)"
    R"("filter_env":"A 1 ms D 320 ms S 0.25 R 220 ms, velocity 0.30","glide":"off","instrument":"Kavra",)"
    R"("level_db":-6.0,"lfos":["lfo1 triangle 5.50 Hz"],"mixer":[],"mods":["lfo1 -> pitch +0.48 st x mod wheel"],)"
    R"("oscillators":["osc1 saw 8', level 0.80","osc2 saw 8' +6 ct, level 0.80","osc3 triangle 8' -5 ct, level 0.00"],)"
    R"("output":[],"preset":null,"voicing":"mono, last note priority, envelopes retrigger"})";

TEST(KavraDescribe, AllDefaultsByteForByteAndThroughPython) {
  const std::string text = json::write_compact(patch::describe({}, std::nullopt));
  EXPECT_EQ(text, ALL_DEFAULTS);
  const std::string file = test::scratch_file("kavra", "describe.json");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(file) << text;
  // Python reloads the text and prints it in the same compact form, so equal output means both
  // writers agree on number spelling (0.2, -6.0) and string escaping. The empty end keeps print
  // from adding a newline that would break the comparison.
  const auto python = test::run("python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), "
                                "separators=(\",\", \":\"), ensure_ascii=False), end=\"\")' " + file);
  ASSERT_EQ(python.status, 0);
  EXPECT_EQ(python.out, text);
}

// The description of the defaults with a few values changed.
Value described(dsp::ParamMap changes) { return patch::describe(changes, std::nullopt); }

TEST(KavraDescribe, Phrases) {
  struct Case {
    dsp::ParamMap changes;
    const char* key;
    Value expected;
  };
  // Thresholds use the raw value, not the rounded text: resonance 0.889 prints as 0.89 without
  // "self-oscillating", and a glide of 999.6 prints as 1000 ms while 1000 becomes 1.00 s. Mod
  // amounts are scaled by destination, so -0.2 on cutoff reads -1.00 oct but 0.5 on resonance
  // stays +0.50. An LFO is listed only when a mod uses it. Values are described without being
  // refused: wave 9 shows as "?", wave -3 as triangle, length 2.5 lists three notes, and a NaN
  // level becomes null.
  const Case cases[] = {
      {{{"resonance", 0.89}}, "filter", "ladder 24 dB, cutoff 1.20 kHz, resonance 0.89 (self-oscillating), drive 0.15, keytrack third, envelope +0.40"},
      {{{"resonance", 0.889}, {"cutoff", 999}, {"bass_comp", 1}, {"slope", 0}, {"env_amount", -0.5}}, "filter",
       "ladder 6 dB, cutoff 999 Hz, resonance 0.89, drive 0.15, keytrack third, envelope -0.50, bass kept"},
      {{{"cutoff", 20000}, {"keytrack", 3}}, "filter", "ladder 24 dB, cutoff 20.00 kHz, resonance 0.15, drive 0.15, keytrack full, envelope +0.40"},
      {{{"glide_ms", 999.6}}, "glide", "1000 ms exponential, always"},
      {{{"glide_ms", 1000}, {"glide_curve", 0}, {"glide_mode", 1}}, "glide", "1.00 s linear, legato"},
      {{{"mod1_amount", 0}, {"mod2_src", 2}, {"mod2_dst", 3}, {"mod2_amount", -0.2}, {"lfo2_rate", 3}}, "mods", {"lfo2 -> cutoff -1.00 oct"}},
      {{{"mod1_amount", 0}, {"mod2_src", 2}, {"mod2_dst", 3}, {"mod2_amount", -0.2}, {"lfo2_sync", 6}, {"lfo2_retrig", 1}}, "lfos", {"lfo2 triangle 1/4, restarts per note"}},
      {{{"mod1_dst", 4}, {"mod1_amount", 0.5}, {"mod1_wheel", 0}}, "mods", {"lfo1 -> resonance +0.50"}},
      {{{"mod1_dst", 0}, {"lfo2_rate", 9}}, "lfos", Value::array()},
      {{{"mod1_src", 0}}, "mods", Value::array()},
      {{{"osc3_keytrack", 0.5}, {"osc3_lfo", 0.5}}, "oscillators", {"osc1 saw 8', level 0.80", "osc2 saw 8' +6 ct, level 0.80", "osc3 triangle 8' -5 ct, level 0.00"}},
      {{{"osc1_wave", 9}, {"osc2_wave", -3}, {"osc2_fine", 0}, {"osc2_sync", 1}, {"osc3_lfo", 1}, {"osc3_keytrack", 0}, {"osc3_fine", 0}, {"mix_osc3", 0.5}},
       "oscillators", {"osc1 ? 8' shape 0.50, level 0.80", "osc2 triangle 8', hard-synced to osc1, level 0.80", "osc3 triangle 8', low range (modulator), keyboard off, level 0.50"}},
      {{{"osc1_wave", 3}, {"osc1_shape", 0.25}, {"osc1_semi", 7}, {"osc1_fine", -12.4}, {"osc1_octave", 0}}, "oscillators",
       {"osc1 square 32' shape 0.25 +7 st -12 ct, level 0.80", "osc2 saw 8' +6 ct, level 0.80", "osc3 triangle 8' -5 ct, level 0.00"}},
      {{{"mix_sub", 0.5}, {"mix_noise", 0.2}, {"noise_type", 1}, {"feedback", 0.3}, {"sub_octave", 1}, {"sub_wave", 1}}, "mixer",
       {"sub -2 oct sine 0.50", "pink noise 0.20", "feedback (overdrive loop) 0.30"}},
      {{{"delay_on", 1}}, "output", {"tape delay 1/8 feedback 0.35 mix 0.22"}},
      {{{"delay_on", 1}, {"delay_sync", 0}, {"delay_ms", 1500}, {"out_drive", 0.4}, {"spring_on", 1}}, "output",
       {"output drive 0.40", "tape delay 1.50 s feedback 0.35 mix 0.22", "spring decay 0.50 mix 0.20"}},
      {{{"arp_on", 1}}, "arp", "up 1 oct, 1/16 gate 0.50"},
      {{{"arp_on", 1}, {"arp_octaves", 2}, {"arp_swing", 0.17}, {"arp_latch", 1}}, "arp", "up 2 oct, 1/16 gate 0.50 swing 0.17, latched"},
      {{{"seq_on", 1}}, "seq", "16 steps of 1/16, gate 0.50: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
      {{{"seq_on", 1}, {"seq_length", 2.5}}, "seq", "2.5 steps of 1/16, gate 0.50: 0 0 0"},
      {{{"voicing", 1}, {"priority", 2}, {"env_trigger", 1}}, "voicing", "duo (two notes: low on osc1/osc3/sub, high on osc2)"},
      {{{"priority", 2}, {"env_trigger", 1}}, "voicing", "mono, high note priority, envelopes legato"},
      {{{"aenv_attack_ms", 2500}, {"aenv_loop", 1}, {"aenv_velocity", 0}}, "amp_env", "A 2.50 s D 300 ms S 1.00 R 110 ms, looping"},
      {{{"cutoff", 500}, {"age", 0}}, "changed", {{"age", 0.0}, {"cutoff", 500.0}}},
      {{{"level_db", std::nan("")}}, "level_db", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(described(c.changes)[c.key], c.expected) << c.key << " " << c.expected.dump();
  // With both switched on, neither the arpeggiator nor the sequencer hides the other's entry.
  const Value both = described({{"arp_on", 1}, {"seq_on", 1}, {"seq_length", 12}});
  EXPECT_TRUE(both.contains("arp"));
  EXPECT_TRUE(both["seq"].get<std::string>().starts_with("12 steps of"));
  // The name is taken from the second argument, as the parameter map here is empty.
  EXPECT_EQ(patch::describe({}, "Acid Wire")["preset"], "Acid Wire");
}

}  // namespace
