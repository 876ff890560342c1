// The chord instrument's commands and description: "lindell_set" argument by argument with its
// messages, the description's trigger keys, names and notes, and auditions read off the cue ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "commands/dispatch.h"
#include "commands/lindell.h"
#include "dsp/lindell/mod.h"
#include "dsp/lindell/proc.h"
#include "lindell/library.h"
#include "lindell/suggest.h"
#include "spsc/ring.h"

namespace {

using namespace plenvor;
using namespace plenvor::commands::lindell;
using answer::CommandAnswer;
using plenvor::lindell::proc::Cue;
using plenvor::lindell::proc::Link;
using plenvor::lindell::theory::ChordSym;

// Builds the model the commands work on. Without a state argument the plugin has no state text at
// all, which is a different case from an empty state.
model::Plugin chords(dsp::ParamMap params = {}, std::optional<std::string> state = std::nullopt) {
  model::Plugin p;
  p.id = "plugin";
  p.kind = "lindell";
  p.params = std::move(params);
  p.state = std::move(state);
  return p;
}

// Any answer other than a message gives a fixed text, so a failed comparison prints something
// readable instead of throwing from std::get.
std::string message_of(const CommandAnswer& a) {
  const auto* m = std::get_if<std::string>(&a);
  return m ? *m : std::string("(no message)");
}

// Goes through the dispatcher rather than straight to the chord commands, so these tests also
// cover the choice by plugin kind and command name.
CommandAnswer set(model::Plugin& p, const json::Value& args) { return commands::plugin_command("lindell_set", args, p); }

TEST(LindellSet, EachArgumentWritesItsParameter) {
  struct Case {
    json::Value args;
    const char* param;
    double value;
  };
  // Words are looked up without regard to case, and most are trimmed; layout is not, so " pads"
  // falls back to 0. Numbers are held to the parameter's range: register 200 becomes 84, voices 9
  // becomes 6, arp_gate 0 becomes 0.05. Rates are in beats of a quarter note, so "1/8" is 0.5 and
  // the triplet "1/8T" is two thirds of that, 1/3.
  const Case cases[] = {
      {{{"top", "third"}}, "top", 3},           {{{"top", true}}, "top", 0},
      {{{"top", " Tension "}}, "top", 9},       {{{"top", 7}}, "top", 7},
      {{{"register", "middle"}}, "register", 64}, {{{"register", "72.5"}}, "register", 72.5},
      {{{"register", 200}}, "register", 84},    {{{"register", "auto"}}, "register", 0},
      {{{"register", nullptr}}, "register", 0}, {{{"arp", "Up-Down"}}, "arp", 3},
      {{{"arp", true}}, "arp", 1},              {{{"arp", nullptr}}, "arp", 0},
      {{{"arp", " random "}}, "arp", 4},        {{{"arp", 5}}, "arp", 5},
      {{{"arp_rate", "1/8"}}, "arp_rate", 0.5}, {{{"arp_rate", "1/8T"}}, "arp_rate", 1.0 / 3.0},
      {{{"arp_rate", 3}}, "arp_rate", 2},       {{{"arp_rate", " 0.75 "}}, "arp_rate", 0.75},
      {{{"outside", "pass through"}}, "outside", 1}, {{{"outside", "Scale-Lock"}}, "outside", 2},
      {{{"outside", "ignore"}}, "outside", 0},  {{{"layout", "PADS"}}, "layout", 1},
      {{{"layout", " pads"}}, "layout", 0},     {{{"mode", "Scale lock only"}}, "mode", 1},
      {{{"mode", "chords"}}, "mode", 0},        {{{"strum", "Alternate"}}, "strum_dir", 2},
      {{{"voicing", "Drop 2"}}, "voicing", 4},  {{{"voicing", "drop-3"}}, "voicing", 5},
      {{{"voicing", " QUARTAL "}}, "voicing", 7}, {{{"voicing", "producer"}}, "voicing", 0},
      {{{"lead", false}}, "lead", 0},           {{{"latch", true}}, "latch", 1},
      {{{"scale", "Dorian"}}, "scale", 4},      {{{"arp_pattern", "gospel"}}, "arp_pattern", 8},
      {{{"voices", 4}}, "voices", 4},           {{{"voices", 9}}, "voices", 6},
      {{{"bass", -5}}, "bass", -1},             {{{"base_note", 60}}, "base_note", 60},
      {{{"velocity", 200}}, "velocity", 127},   {{{"arp_gate", 0}}, "arp_gate", 0.05},
      {{{"complexity", 3}}, "complexity", 3},   {{{"humanize_vel", 0.5}}, "humanize_vel", 0.5},
  };
  for (const auto& c : cases) {
    // A fresh plugin for each case, so that the count of one below shows that no other parameter
    // was touched.
    auto p = chords();
    const CommandAnswer a = set(p, c.args);
    // Stops here on a message, because at() further down would throw for a parameter that was not
    // written.
    ASSERT_TRUE(std::holds_alternative<json::Value>(a)) << c.args.dump() << ": " << message_of(a);
    ASSERT_EQ(p.params.count(c.param), 1u) << c.args.dump();
    EXPECT_DOUBLE_EQ(p.params.at(c.param), c.value) << c.args.dump();
    EXPECT_EQ(p.params.size(), 1u) << c.args.dump() << " wrote only its own parameter";
  }
  // A number given as text, and the range parameters, have no argument.
  auto p = chords();
  set(p, {{"voices", "4"}, {"range_lo", 40}, {"range_hi", 90}, {"match_song_key", false}});
  // match_song_key set to false counts as not given; only true is answered with a message.
  EXPECT_TRUE(p.params.empty());
}

TEST(LindellSet, MessagesNameWhatIsAccepted) {
  // Joined from the library in its own order, so the expected message follows when a set is added
  // or renamed.
  std::string sets;
  for (const auto& s : plenvor::lindell::library::sets()) sets += (sets.empty() ? "" : ", ") + s.name;
  // For keys and chords the expected text is taken from the parser itself: the command must pass
  // the parser's message on unchanged.
  const std::pair<json::Value, std::string> cases[] = {
      {{{"match_song_key", true}, {"voices", 4}}, "matching the song's key happens in Plenvor, the free DAW"},
      {{{"set", "polka"}}, "no set 'polka'. Sets: " + sets},
      {{{"scale", "wholetone"}}, "unknown scale 'wholetone'"},
      {{{"voicing", "wide"}}, "voicing is one of producer, close, open, spread, drop2, drop3, shell, quartal"},
      {{{"top", "0"}}, "top is any, root, 3, 5, 7 or 9"},
      {{{"register", "loud"}}, "register is a MIDI note or low / mid / high"},
      {{{"strum", " up"}}, "strum is up, down or alternate"},
      {{{"arp", "sideways"}}, "arp is off, up, down, updown, random, chord or pattern"},
      {{{"arp_rate", "fast"}}, "arp_rate is beats or a note value like 1/16"},
      {{{"arp_rate", true}}, "arp_rate is beats or a note value like 1/16"},
      {{{"arp_pattern", "waltz"}},
       "arp_pattern is one of whole, half, quarters, eighths, pulse, offbeat, stab, garage, gospel, lazy, comp, afro, "
       "piano, funk, twofour, bossa, anthem, neo, push, church"},
      {{{"outside", "maybe"}}, "outside is chords_only, pass or scale_lock"},
      {{{"key", "H minor"}}, theory::Key::parse("H minor").error().message},
      {{{"chords", {"Am7", "Qx9"}}}, plenvor::lindell::suggest::chord_arg("Qx9", theory::Key{}).error().message},
  };
  for (const auto& [args, text] : cases) {
    // Starts with a state text, so that a state rewritten before the failing argument was found
    // would show.
    auto p = chords({}, R"({"set":"pop"})");
    EXPECT_EQ(message_of(set(p, args)), text) << args.dump();
    EXPECT_EQ(p.state, R"({"set":"pop"})") << args.dump() << " leaves the state text as it was";
  }
  // What came before the failing argument stays written.
  auto p = chords();
  // A JSON object keeps its keys sorted, which puts "arp" before "voicing". That voicing is
  // written all the same shows that the command takes its arguments in an order of its own.
  EXPECT_EQ(message_of(set(p, {{"voicing", "Drop 2"}, {"arp", "sideways"}})),
            "arp is off, up, down, updown, random, chord or pattern");
  EXPECT_EQ(p.params.at("voicing"), 4);
  // The state is written only once all arguments have been accepted, so a plugin that had none
  // still has none.
  EXPECT_FALSE(p.state);
}

TEST(LindellSet, SetKeyAndScaleTogether) {
  const auto& pop = *plenvor::lindell::library::find_set("pop");
  // A set alone: its tonic and scale, the tonic written into the state, custom chords gone.
  auto alone = chords({}, R"({"set":"deep-house","custom":["V7"]})");
  set(alone, {{"set", "Pop"}});
  // The key parameter is a pitch class from 0 to 11, and the scale parameter is an index into
  // theory::SCALES.
  EXPECT_EQ(alone.params.at("key"), pop.key.tonic.pc());
  EXPECT_EQ(alone.params.at("scale"), double(pop.key.scale));
  // The state stores the set's lower-case id, although "Pop" was asked for.
  EXPECT_EQ(alone.state, R"({"set":"pop","tonic":")" + pop.key.tonic.name() + R"("})");
  // With a key of D: the set's scale, the tonic D.
  auto with_key = chords({}, R"({"set":"deep-house","custom":["V7"]})");
  // The reply is the description made after the change, so it already names the new key.
  const json::Value d = std::get<json::Value>(set(with_key, {{"set", "Pop"}, {"key", "D"}}));
  EXPECT_EQ(with_key.params.at("key"), 2);
  EXPECT_EQ(with_key.params.at("scale"), double(pop.key.scale));
  EXPECT_EQ(with_key.state, R"({"set":"pop","tonic":"D"})");
  EXPECT_EQ(d["key"], "D " + std::string(plenvor::lindell::theory::SCALES[pop.key.scale].name));
  // A key without a scale keeps the scale; with one writes it.
  auto lower = chords({{"scale", 4}});
  set(lower, {{"key", "a"}});
  // Key names ignore case: "a" gives pitch class 9, and the dorian scale 4 stays.
  EXPECT_EQ(lower.params, (dsp::ParamMap{{"key", 9}, {"scale", 4}}));
  auto minor = chords({{"scale", 4}});
  set(minor, {{"key", " F# minor "}});
  // Outer spaces are dropped; F# is pitch class 6 and minor is scale 1.
  EXPECT_EQ(minor.params, (dsp::ParamMap{{"key", 6}, {"scale", 1}}));
  // The tonic is kept by name because pitch class 6 alone cannot tell F# from Gb. The set is null
  // since none was ever chosen here.
  EXPECT_EQ(minor.state, R"({"set":null,"tonic":"F#"})");
  // An empty object (or none) writes nothing but the empty state and answers the description.
  for (const json::Value& args : {json::Value::object(), json::Value(5), json::Value()}) {
    auto p = chords();
    const json::Value reply = std::get<json::Value>(set(p, args));
    EXPECT_TRUE(p.params.empty());
    EXPECT_EQ(p.state, plenvor::lindell::State{}.encode());
    // Describing the plugin again must give the same answer: the reply reflects the state just
    // written, not the one before.
    EXPECT_EQ(reply, describe(p));
  }
}

TEST(LindellSet, CustomChordsAsNumerals) {
  auto p = chords({{"key", 0}, {"scale", 0}});
  // One entry per slot, by position. An empty text or an entry that is not text, like the 5,
  // leaves its slot without a custom chord, and thirteen entries test the limit of twelve.
  json::Value list = {"Am7", "", 5, "V7", "", "", "", "", "", "", "", "", "G"};
  set(p, {{"chords", list}});
  const auto state = plenvor::lindell::State::parse(p.state);
  ASSERT_EQ(state.custom.size(), 12u);
  // Chord names are stored as numerals of the current key, so they move along when the key
  // changes: Am7 in C major is vi7. A chord given as a numeral stays as it is.
  EXPECT_EQ(state.custom[0], "vi7");
  EXPECT_EQ(state.custom[3], "V7");
  for (size_t i : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_FALSE(state.custom[i]) << i;  // a 13th is ignored
  // The slot plays it: the description's fourth main chord is G7 in C major.
  EXPECT_EQ(describe(p)["keys"][3]["chord"], "G7");
  // An unreadable chord leaves the list as it was.
  const auto before = p.state;
  // "C" can be read, yet it is not stored: the list is replaced whole or not at all.
  EXPECT_NE(message_of(set(p, {{"chords", {"C", "Qx9"}}})), "(no message)");
  EXPECT_EQ(p.state, before);
}

TEST(LindellSet, OnlyItsNameAndKindReachIt) {
  auto other = chords();
  other.kind = "eq";
  // NotMine is different from a message: it says that the command belongs to someone else, not
  // that it failed.
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(set(other, json::Value::object())));
  auto p = chords();
  // The audition never goes through the dispatcher: the editor sends it to the processor's link.
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(
      commands::plugin_command("lindell_audition", {{"slot", 1}}, p)));
  // Calls the chord instrument's own function, past the dispatcher, to show that it also turns
  // down names it does not know.
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(commands::lindell::plugin_command("eq_band_add", {}, p)));
}

// The description -------------------------------------------------------------------------

json::Value slot_of(const json::Value& d, size_t slot) {
  // Searches by the slot field, so callers do not depend on the order of the list. A slot that is
  // not listed gives JSON null.
  for (const auto& k : d["keys"])
    if (k["slot"] == slot) return k;
  return nullptr;
}

TEST(LindellDescribe, TriggerKeysOfBothLayouts) {
  struct Case {
    dsp::ParamMap params;
    std::vector<std::pair<size_t, json::Value>> notes;  // slot, trigger note
    json::Value range;
  };
  // Slots 0 to 13 lie on the white keys of two octaves and 14 to 23 on the black ones. From 48,
  // slot 7 is one octave up at 60, slot 13 is the last B at 71, and slot 14 is the first black key
  // at 49. From 104, slot 23 is 104 + 22 = 126. A base note below 0 counts as 0, and the range
  // always spans 24 notes.
  const Case cases[] = {
      {{{"base_note", 48}},
       {{0, 48}, {7, 60}, {13, 71}, {14, 49}, {19, 61}, {23, 70}},
       {48, 71}},
      {{{"base_note", 104}}, {{23, 126}, {0, 104}}, {104, 127}},
      {{{"base_note", 300}}, {{0, 255}, {23, 255}}, {255, 278}},
      {{{"base_note", -3}}, {{0, 0}, {14, 1}}, {0, 23}},
      // Pads: main from 36, colour 43 to 47, rich 1 to 4 on 48 to 51; the slots without a pad of
      // their own report the last pad, 51.
      {{{"layout", 1}, {"base_note", 60}},
       {{0, 36}, {6, 42}, {14, 43}, {18, 47}, {7, 48}, {9, 50}, {10, 51}, {11, 51}, {12, 51}, {13, 51},
        {19, 51}, {20, 51}, {21, 51}, {22, 51}, {23, 51}},
       {36, 51}},
  };
  for (const auto& c : cases) {
    const json::Value d = describe(chords(c.params));
    // The range is compared for each case as well, since it follows from the same base note or,
    // for pads, from the fixed 36 to 51.
    EXPECT_EQ(d["trigger_range"], c.range) << json::Value(c.params).dump();
    for (const auto& [slot, note] : c.notes)
      EXPECT_EQ(slot_of(d, slot)["note"], note) << json::Value(c.params).dump() << " slot " << slot;
  }
  const json::Value keys = describe(chords({{"base_note", 48}}));
  // Note 48 is C3, so the octave is note / 12 - 1 in whole numbers: 61 is C#4, and 126 is 6 above
  // 120, F#9.
  EXPECT_EQ(slot_of(keys, 0)["key"], "C3");
  EXPECT_EQ(slot_of(keys, 19)["key"], "C#4");
  EXPECT_EQ(slot_of(describe(chords({{"base_note", 104}})), 23)["key"], "F#9");
  // Without a pad of their own, these slots all name the last pad, 51, which is spelled Eb and not
  // D#.
  for (size_t slot : {11, 13, 19, 23}) EXPECT_EQ(slot_of(describe(chords({{"layout", 1}})), slot)["key"], "Eb3");
}

TEST(LindellDescribe, ChoicesAndPlayingStyle) {
  // A plugin without state is described with the library's first set, so the producer style named
  // below is that set's.
  const auto& first = plenvor::lindell::library::sets().front();
  struct Case {
    dsp::ParamMap params;
    const char* pointer;
    json::Value value;
  };
  // A choice is rounded and then held to its list: voicing 2.5 becomes 3, "spread"; arp 6.6
  // becomes 7 and is held to 6, "pattern"; arp -1 becomes 0, "off". NaN picks the first choice,
  // but for a plain number such as complexity it is reported as null, as JSON has no NaN.
  const Case cases[] = {
      {{}, "/voicing/style",
       "producer (" + std::string(first.producer->name) + ": " + std::string(first.producer->about) + ")"},
      {{{"voicing", 2.5}}, "/voicing/style", "spread"},
      {{{"voicing", 9}}, "/voicing/style", "quartal"},
      {{{"voicing", std::nan("")}}, "/voicing/style", json::Value("producer (" + std::string(first.producer->name) +
                                                                  ": " + std::string(first.producer->about) + ")")},
      {{}, "/playing/velocity", "as played"},
      {{{"velocity", 0.4}}, "/playing/velocity", 0.4},
      {{{"arp", -1}}, "/playing/arp", "off"},
      {{{"arp", 6.6}}, "/playing/arp", "pattern"},
      {{{"arp", 2.5}}, "/playing/arp", "updown"},
      {{{"strum_dir", 1}}, "/playing/strum", "down"},
      {{}, "/outside", "passed through"},
      {{{"outside", 2}}, "/outside", "snapped into the key"},
      {{{"mode", 1}}, "/mode", "scale_lock (melody kept in key, no chords)"},
      {{}, "/mode", "chords"},
      {{{"complexity", std::nan("")}}, "/voicing/complexity", nullptr},
      {{{"latch", 1}}, "/playing/latch", true},
      {{{"arp_rate", 0.5}}, "/playing/arp_rate_beats", 0.5},
      {{{"voices", 5}}, "/voicing/voices", 5},
      {{{"lead", 0}}, "/voicing/voice_leading", false},
  };
  // The pointers reach into nested objects, so this table also fixes where in the description each
  // value stands.
  for (const auto& c : cases)
    EXPECT_EQ(describe(chords(c.params))[json::Value::json_pointer(c.pointer)], c.value)
        << c.pointer << " for " << json::Value(c.params).dump();
}

TEST(LindellDescribe, WithoutStateTheFirstSetInTheParametersKey) {
  // A key other than the set's own shows which of the two each field reports.
  model::Plugin p = chords({{"key", 2}, {"scale", 1}});
  p.bypassed = true;
  const json::Value d = describe(p);
  const auto& first = plenvor::lindell::library::sets().front();
  EXPECT_EQ(d["set"], first.name);
  EXPECT_EQ(d["genre"], first.genre);
  // set_key is the key the set was written in; "key" below is the one the parameters choose.
  EXPECT_EQ(d["set_key"], first.key.name());
  EXPECT_EQ(d["key"], "D minor");
  EXPECT_EQ(d["plugin"], "plugin");
  EXPECT_EQ(d["bypass"], true);
  EXPECT_EQ(d["keys"].size(), 24u);
  // Keys print in byte order at every level.
  const std::string text = d.dump();
  // rfind from position 0 matches only at the very start, so this asks whether the text begins
  // with "about".
  EXPECT_EQ(text.rfind(R"({"about":)", 0), 0u) << text.substr(0, 40);
  const json::Value& k = d["keys"][0];
  std::vector<std::string> names;
  for (auto it = k.begin(); it != k.end(); ++it) names.push_back(it.key());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // The number of fields in a slot is fixed here; a field added to the description has to be
  // counted here too.
  EXPECT_EQ(names.size(), 11u);
}

TEST(LindellDescribe, SlotsTellTheirChordInTheKey) {
  // No key or scale parameter is given, so "A dorian" has to come out without one.
  const json::Value d = describe(chords({}, plenvor::lindell::default_state()));
  EXPECT_EQ(d["set"], "Deep House");
  EXPECT_EQ(d["key"], "A dorian");
  const json::Value first = slot_of(d, 0);
  EXPECT_EQ(first["chord"], "Am9");
  EXPECT_EQ(first["roman"], "i9");
  EXPECT_EQ(first["function"], "in key");
  EXPECT_EQ(first["kind"], "diatonic");
  EXPECT_EQ(first["role"], "main");
  EXPECT_EQ(first["number"], 1);
  // Spelled from the root up: root, minor third, fifth, seventh and ninth.
  EXPECT_EQ(first["spelled"], (json::Value{"A", "C", "E", "G", "B"}));
  // Numbers start at 1 again within each role: slot 14 is colour 1, and slot 23 is rich colour 5,
  // which makes slot 19 the first of that role.
  const json::Value colour = slot_of(d, 14);
  EXPECT_EQ(colour["role"], "colour");
  EXPECT_EQ(colour["number"], 1);
  const json::Value rich_colour = slot_of(d, 23);
  EXPECT_EQ(rich_colour["role"], "rich colour");
  EXPECT_EQ(rich_colour["number"], 5);
}

// The oracle file holds @tonaljs's pitch classes for the default state's chord names; the bundle
// test plays every trigger key against it. Its names must be the ones the description gives.
TEST(LindellDescribe, DefaultStateNamesAndNotesMatchTheOracle) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/lindell_slots_tonal.csv");
  const json::Value d = describe(chords({}, plenvor::lindell::default_state()));
  size_t rows = 0;
  // Of the fields in a row, this test uses the slot (1), the chord name (2), twelve characters of
  // 0 or 1, one for each pitch class from C (3), and the pitch class of the bass (4).
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    // Stops before a short row is indexed or its numbers are converted.
    ASSERT_EQ(f.size(), 5u) << line;
    const json::Value k = slot_of(d, std::stoul(f[1]));
    ++rows;
    EXPECT_EQ(k["chord"], f[2]) << line;
    std::string pcs = f[3];
    // Allows the eleventh, five semitones above the bass, in minor thirteenth chords: for a bass
    // of A, (9 + 5) % 12 = 2, which is D.
    if (f[2].find("m13") != std::string::npos) pcs[(std::stoi(f[4]) + 5) % 12] = '1';  // see lindell_tonal_test
    const json::Value& midi = k["plays"]["midi"];
    // Has to hold before the first note is read as the bass below.
    ASSERT_GE(midi.size(), 3u) << line;
    EXPECT_EQ(midi[0].get<int>() % 12, std::stoi(f[4])) << line << ": the bass first";
    for (const auto& n : midi) {
      // Only notes foreign to the chord fail here; a chord tone that the voicing leaves out does
      // not.
      EXPECT_EQ(pcs[n.get<int>() % 12], '1') << line << ": note " << n;
      EXPECT_GE(n, midi[0]) << line << ": the bass lowest";
    }
    EXPECT_EQ(k["plays"]["names"].size(), midi.size());
  }
  // Also catches an oracle file that did not open: the loop would then run no rows and check
  // nothing.
  EXPECT_EQ(rows, 24u);
}

// The main chords the description lists are the ones the processor plays when they are struck in
// order, each leading on from the one before.
TEST(LindellDescribe, MainChordsAreWhatTheProcessorPlays) {
  // The defaults, a spread voicing with a bass setting, quartal with the third on top, and voice
  // leading switched off.
  const dsp::ParamMap settings[] = {{}, {{"voicing", 3}, {"bass", 2}}, {{"voicing", 7}, {"top", 3}}, {{"lead", 0}}};
  for (const auto& params : settings) {
    const json::Value d = describe(chords(params, plenvor::lindell::default_state()));
    // One processor plays all seven slots of a setting, because each voicing depends on the chord
    // before it. It is given parameters but no state, so the set it starts with has to be the
    // default state's.
    plenvor::lindell::proc::Lindell p;
    p.prepare(48000, 256);
    p.set_params(params);
    std::vector<dsp::MidiEvent> storage(256);
    for (size_t slot = 0; slot < 7; ++slot) {
      const json::Value k = slot_of(d, slot);
      const uint8_t key = k["note"].get<uint8_t>();
      // The key is pressed at frame 0 and released at frame 10 of the same block, so no key is
      // still held when the next slot is struck.
      const dsp::MidiEvent events[] = {{0, {0x90, key, 100}, 3}, {10, {0x80, key, 0}, 3}};
      dsp::MidiOut out(storage);
      p.process_midi(256, dsp::ProcessCtx{}, events, 0, out);
      std::vector<int> played, described;
      for (const auto& e : out.events())
        if (e.data[0] == 0x90) played.push_back(e.data[1]);
      for (const auto& n : k["plays"]["midi"]) described.push_back(n.get<int>());
      // Sorted because only the notes themselves are compared, not the order they are sent in; a
      // doubled note still counts twice.
      std::sort(played.begin(), played.end());
      std::sort(described.begin(), described.end());
      EXPECT_EQ(played, described) << json::Value(params).dump() << " slot " << slot;
    }
  }
}

// Auditions --------------------------------------------------------------------------------

// A link as the processor makes one, with the reading end kept to look at what was sent.
struct Listener {
  Link link;
  spsc::Consumer<Cue> cues;
  Listener() {
    // Room for 256 cues, well above the 34 that the longest audition here sends, so no cue is lost
    // to a full ring.
    auto ends = spsc::make<Cue>(256);
    link.producer = std::move(ends.producer);
    cues = std::move(ends.consumer);
  }
  // Empties the ring, so a second audition on the same listener is looked at by itself.
  std::vector<Cue> taken() {
    std::vector<Cue> out;
    while (auto c = cues.pop()) out.push_back(*c);
    return out;
  }
};

TEST(LindellAudition, SlotsStopAndChords) {
  const auto p = chords({{"key", 0}, {"scale", 0}});
  struct Case {
    json::Value args;
    json::Value reply;
    uint8_t tag, slot, velocity;
    bool on;
  };
  // Slots are rounded and held to 0 to 23: 2.5 becomes 3 and 30 becomes 23. Velocity is cut, not
  // rounded, and held to 1 to 127: 99.9 becomes 99 and 0 becomes 1; without one it is 100. When
  // several things are asked for, stop wins over a slot and a chord over a progression. Numerals
  // are read in the key argument if given, otherwise in the plugin's: V7 in F is C7, ii in C is
  // Dm.
  const Case cases[] = {
      {{{"slot", 30}}, {{"on", true}, {"slot", 23}}, Cue::SLOT, 23, 100, true},
      {{{"slot", 2.5}, {"on", false}}, {{"on", false}, {"slot", 3}}, Cue::SLOT, 3, 100, false},
      {{{"slot", -4}, {"velocity", 0}}, {{"on", true}, {"slot", 0}}, Cue::SLOT, 0, 1, true},
      {{{"slot", 1}, {"velocity", 99.9}}, {{"on", true}, {"slot", 1}}, Cue::SLOT, 1, 99, true},
      {{{"stop", true}, {"slot", 4}}, {{"stopped", true}}, Cue::STOP, 0, 0, false},
      {{{"chord", "Am7"}, {"progression", "Axis of Pop"}, {"velocity", 300}}, {{"chord", "Am7"}, {"on", true}},
       Cue::CHORD, 0, 127, true},
      {{{"chord", "V7"}, {"key", "F"}}, {{"chord", "C7"}, {"on", true}}, Cue::CHORD, 0, 100, true},
      {{{"chord", "ii"}}, {{"chord", "Dm"}, {"on", true}}, Cue::CHORD, 0, 100, true},
  };
  for (const auto& c : cases) {
    Listener l;
    const CommandAnswer a = audition(l.link, p, c.args);
    ASSERT_TRUE(std::holds_alternative<json::Value>(a)) << c.args.dump() << ": " << message_of(a);
    EXPECT_EQ(std::get<json::Value>(a), c.reply) << c.args.dump();
    const auto sent = l.taken();
    ASSERT_EQ(sent.size(), 1u) << c.args.dump();
    EXPECT_EQ(sent[0].tag, c.tag) << c.args.dump();
    // For a stop the tag is all that counts; the zeros in its table row are fillers.
    if (c.tag == Cue::STOP) continue;
    EXPECT_EQ(sent[0].velocity, c.velocity) << c.args.dump();
    EXPECT_EQ(sent[0].on, c.on) << c.args.dump();
    if (c.tag == Cue::SLOT) {
      EXPECT_EQ(sent[0].slot, c.slot) << c.args.dump();
    } else {
      // Parses the name given in the reply, so the chord told to the caller and the chord sent to
      // the processor must be the same.
      EXPECT_EQ(sent[0].chord, ChordSym::parse(c.reply["chord"].get<std::string>())->rt()) << c.args.dump();
    }
  }
}

TEST(LindellAudition, ChordListsAndProgressionsPlayAsSteps) {
  const auto p = chords({{"key", 0}, {"scale", 0}});
  Listener l;
  const json::Value reply = std::get<json::Value>(audition(l.link, p, {{"chords", {"C", 7, "G"}}, {"velocity", 80}}));
  // The 7 is not text and is skipped; two chords of four beats each make 8.
  EXPECT_EQ(reply, (json::Value{{"beats", 8.0}, {"playing", {"C", "G"}}}));
  auto sent = l.taken();
  ASSERT_EQ(sent.size(), 4u);
  // What was playing is stopped first, then come the steps, and START is sent last, when all of
  // them are in the ring.
  EXPECT_EQ(sent[0].tag, Cue::STOP);
  EXPECT_EQ(sent[3].tag, Cue::START);
  for (size_t i : {1, 2}) {
    EXPECT_EQ(sent[i].tag, Cue::STEP);
    EXPECT_EQ(sent[i].start, float(4 * (i - 1)));
    // A little short of four beats, so each chord ends before the next one begins.
    EXPECT_EQ(sent[i].length, 3.95f);
    EXPECT_EQ(sent[i].velocity, 80);
  }
  EXPECT_EQ(sent[2].chord, ChordSym::parse("G")->rt());

  // Forty chords: 32 steps sent, all forty named, the beats of the 32.
  json::Value forty = json::Value::array();
  for (int i = 0; i < 40; ++i) forty.push_back(i % 2 ? "F" : "C");
  const json::Value many = std::get<json::Value>(audition(l.link, p, {{"chords", forty}}));
  EXPECT_EQ(many["playing"].size(), 40u);
  EXPECT_EQ(many["beats"], 128.0);
  sent = l.taken();
  // STOP, 32 steps and START. The last step stands at index 32 and begins at 31 * 4 = 124 beats.
  ASSERT_EQ(sent.size(), 34u);
  EXPECT_EQ(sent[32].start, 124.0f);

  // A progression in the key moved to its own scale.
  const auto& prog = *plenvor::lindell::library::find_progression("Sensitive Pop");
  // The command below is given just "D", which must be read as D major before it is fitted to the
  // progression's scale.
  const auto in_key = prog.in_key(plenvor::lindell::fit_key(prog.key.scale, *theory::Key::parse("D major")));
  const json::Value song = std::get<json::Value>(audition(l.link, p, {{"progression", "sensitive pop"}, {"key", "D"}}));
  sent = l.taken();
  ASSERT_EQ(sent.size(), in_key.size() + 2);
  double beats = 0;
  for (size_t i = 0; i < in_key.size(); ++i) {
    EXPECT_EQ(song["playing"][i], in_key[i].first.name());
    EXPECT_EQ(sent[i + 1].chord, in_key[i].first.rt());
    // Steps follow one another without gaps: each starts at the sum of the lengths before it,
    // unlike a chord list with its fixed four beats.
    EXPECT_EQ(sent[i + 1].start, float(beats));
    beats += in_key[i].second;
  }
  EXPECT_EQ(song["beats"], beats);
  EXPECT_EQ(song["playing"][0], "Bm");  // vi of D major
}

TEST(LindellAudition, MessagesSendNothing) {
  const auto p = chords();
  // A velocity alone names nothing to play, and an unreadable key is refused even though the chord
  // "C" could be read without it.
  const std::pair<json::Value, std::string> cases[] = {
      {json::Value::object(), "give slot, chord, progression or chords"},
      {json::Value(), "give slot, chord, progression or chords"},
      {{{"velocity", 90}}, "give slot, chord, progression or chords"},
      {{{"progression", "nothing like it"}}, "no progression 'nothing like it'"},
      {{{"chords", {"C", "Qx9", "G"}}}, plenvor::lindell::suggest::chord_arg("Qx9", theory::Key{}).error().message},
      {{{"chord", "Qx9"}}, plenvor::lindell::suggest::chord_arg("Qx9", theory::Key{}).error().message},
      {{{"chord", "C"}, {"key", "H"}}, theory::Key::parse("H").error().message},
  };
  for (const auto& [args, text] : cases) {
    Listener l;
    EXPECT_EQ(message_of(audition(l.link, p, args)), text) << args.dump();
    // Matters most for the list with "Qx9" in the middle: the whole list is read before the first
    // cue goes out, so neither the STOP nor the step for "C" has been sent.
    EXPECT_TRUE(l.taken().empty()) << args.dump();
  }
}

}  // namespace
