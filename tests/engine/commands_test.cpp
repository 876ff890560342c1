// The engine's command dispatcher: argument readers, note-grid texts, the chain's order and the
// EQ band command's arguments, replies and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "answer/answer.h"
#include "commands/argument_keys.h"
#include "commands/dispatch.h"
#include "commands/eq_band.h"
#include "dsp/eq/param_ops.h"
#include "dsp/params.h"
#include "sounds/catalogue.h"
#include "support/settings_folder.h"

namespace plenvor::commands {
namespace {

// The answer type and the argument readers every handler shares.
using namespace answer;

// Gives a fixed placeholder when the answer holds no text, so a test that expects a message fails
// on a readable comparison instead of an exception.
std::string message_of(const CommandAnswer& a) {
  const auto* m = std::get_if<std::string>(&a);
  return m ? *m : std::string("(no message)");
}

// The o readers give an empty optional for a missing key or a wrong type, while s gives an error
// that names the key. A wrong type and an absent key read the same: both are "missing". Arguments
// that are not an object, such as an array or a bare number, count as having no keys.
TEST(CommandArgs, ReadOnlyTheirOwnTypes) {
  const json::Value args{{"x", 3}, {"t", "3"}, {"f", 1.5}, {"b", true}, {"big", 18446744073709551615u}};
  EXPECT_EQ(of(args, "x"), 3.0);
  EXPECT_EQ(of(args, "f"), 1.5);
  EXPECT_EQ(of(args, "big"), 18446744073709551615.0);
  EXPECT_EQ(of(args, "t"), std::nullopt);  // no reading of text
  EXPECT_EQ(of(args, "X"), std::nullopt);  // keys match exactly
  EXPECT_EQ(ob(args, "b"), true);
  EXPECT_EQ(ob(args, "x"), std::nullopt);
  EXPECT_EQ(os(args, "t"), "3");
  EXPECT_EQ(os(args, "x"), std::nullopt);
  EXPECT_EQ(*s(args, "t"), "3");
  EXPECT_EQ(s(args, "x").error().message, "missing 'x'");
  EXPECT_EQ(s(args, "nothing").error().message, "missing 'nothing'");
  EXPECT_EQ(s(json::Value::array({"t"}), "t").error().message, "missing 't'");
  EXPECT_EQ(of(json::Value(3), "x"), std::nullopt);
}

TEST(GridBeats, NumbersFractionsTripletsAndDots) {
  // Lengths are in quarter-note beats, so a fraction is worth 4 * n / d: 1/16 is 0.25. T takes two
  // thirds of that and D or a trailing dot one and a half times, so 3/8. is 1.5 * 1.5 = 2.25.
  // Spaces and letter case do not matter.
  const std::pair<const char*, double> lengths[] = {
      {"1/16", 0.25}, {"1/8T", 1.0 / 3.0}, {" 1 / 8 t ", 0.6666666666666666 * 4.0 / 8.0},
      {"1/4D", 1.5},  {"1/4.", 1.5},       {"3/8.", 2.25},
      {"2", 2.0},     {"0.5", 0.5},        {"4.", 4.0},  // a number, not a dotted value
      {"1/4d", 1.5},  {"2/3", 8.0 / 3.0},
  };
  for (const auto& [text, beats] : lengths) {
    const auto r = grid_beats(text);
    ASSERT_TRUE(r) << text << ": " << r.error().message;
    EXPECT_DOUBLE_EQ(*r, beats) << text;
  }
  // Text without a slash gets the long message with the trimmed input quoted, as " x " shows; a
  // malformed fraction gets the short one. Zero, negative and infinite lengths are refused, since
  // a grid needs a finite step above 0.
  const std::pair<const char*, const char*> refused[] = {
      {"0", "bad grid '0' \u2014 use e.g. 1/16, 1/8T"},
      {"-1", "bad grid '-1' \u2014 use e.g. 1/16, 1/8T"},
      {" x ", "bad grid 'x' \u2014 use e.g. 1/16, 1/8T"},
      {"", "bad grid '' \u2014 use e.g. 1/16, 1/8T"},
      {"inf", "bad grid 'inf' \u2014 use e.g. 1/16, 1/8T"},
      {"1/0", "bad grid"},
      {"x/4", "bad grid"},
      {"1/", "bad grid"},
      {"-1/4", "bad grid"},
      {"1/4/4", "bad grid"},
  };
  for (const auto& [text, message] : refused) {
    const auto r = grid_beats(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, message) << text;
  }
}

// The parameter map starts empty, so a test can tell that a refused command wrote nothing by
// checking that it is still empty.
model::Plugin snapshot(std::string kind) {
  model::Plugin p;
  p.id = "slot-7";
  p.kind = std::move(kind);
  return p;
}

// NotMine is an answer of its own, distinct from an error text: it says that no handler took the
// name for this kind. The preferences are reset on both sides because the favourite set here would
// otherwise carry over into other tests.
TEST(CommandDispatch, EachNameReachesItsHandlerOrNone) {
  test::SettingsFolder folder;
  sounds::reset_prefs();
  model::Plugin eq = snapshot("eq");
  EXPECT_TRUE(std::holds_alternative<json::Value>(plugin_command("eq_band_add", {{"freq", 100}}, eq)));
  // Kinds match exactly, including case, so neither a longer name nor capitals reach the EQ's
  // handler.
  for (const char* kind : {"eq2", "EQ", "gate"}) {
    model::Plugin other = snapshot(kind);
    EXPECT_TRUE(std::holds_alternative<NotMine>(plugin_command("eq_band_add", {{"freq", 100}}, other)))
        << kind;
    EXPECT_TRUE(other.params.empty());
  }
  for (const char* name :
       {"sound_preview", "sound_preview_stop", "synth_patch", "synth_preset_save", "", "nope"})
    EXPECT_TRUE(std::holds_alternative<NotMine>(plugin_command(name, json::Value::object(), eq))) << name;
  // The sounds catalogue is the last link and answers for every kind.
  EXPECT_EQ(std::get<json::Value>(plugin_command("sound_favorite", {{"id", "inst:eq"}}, eq))["id"],
            "inst:eq");
  model::Plugin gate = snapshot("gate");
  EXPECT_EQ(std::get<json::Value>(plugin_command("sound_list", json::Value(), gate))["items"].size(), 1u);
  // As the wavetable synth's browser asks for its favourites.
  const json::Value favourites{{"favorite", true}, {"kind", "preset"}, {"limit", 2000}};
  // This query depends on the sound_favorite call above: it lists the favourite that call made, so
  // the order of the steps matters.
  EXPECT_EQ(std::get<json::Value>(plugin_command("sound_list", favourites, gate))["items"].size(), 1u);
  sounds::reset_prefs();
}

// Every command refuses a key it does not take before its handler runs, so nothing changes, and
// names the key it was probably meant to be; the editor's marks ("track", "gesture") pass.
TEST(CommandDispatch, EveryCommandRefusesAKeyItDoesNotTake) {
  test::SettingsFolder folder;
  sounds::reset_prefs();
  // The cases come from the command table itself, so a command added there is tested without an
  // edit here. Rows marked any are skipped because they have no closed set of keys to violate.
  for (const CommandKeys& row : command_keys()) {
    if (row.any) continue;
    const std::string name(row.name);
    SCOPED_TRACE(name);
    // A row without a kind is tried on a gate, which has no key table of its own to get in the
    // way.
    model::Plugin plug = snapshot(row.kind.empty() ? "gate" : std::string(row.kind));
    // Real defaults and a marked state give the handler something to change; against an empty
    // plug-in, some unwanted writes could go unnoticed.
    plug.params = dsp::default_params(plug.kind);
    plug.state = "{\"kept\": true}";
    const model::Plugin before = plug;
    std::string_view longest;
    for (std::string_view k : row.keys) longest = k.size() > longest.size() ? k : longest;
    // Doubling the last letter makes a typo one step from a real key, as "freq" becomes "freqq",
    // so the message has a clear nearest key to suggest. A command without keys gets the word
    // "anything" instead.
    const std::string bad = longest.empty() ? "anything" : std::string(longest) + longest.back();
    const json::Value args{{"track", "t1"}, {"gesture", "ui-1"}, {bad, 1}};
    const std::string said = message_of(plugin_command(name, args, plug));
    // rfind with position 0 looks only at the start of the text, so this is a prefix test; what
    // follows the quoted key is checked below.
    EXPECT_EQ(said.rfind(name + " takes no '" + bad + "'", 0), 0u) << said;
    const size_t guess = said.find("; did you mean ");
    if (longest.empty())
      EXPECT_NE(said.find("it takes no arguments"), std::string::npos) << said;
    else
      EXPECT_NE(said.find(longest, guess == std::string::npos ? said.size() : guess), std::string::npos)
          << said;
    EXPECT_EQ(plug.params, before.params);
    EXPECT_EQ(plug.state, before.state);
  }
  sounds::reset_prefs();
}

// Where a key belongs inside another, the message says where; a misspelt parameter is named as one.
TEST(CommandDispatch, AKeyInTheWrongPlaceIsSentWhereItBelongs) {
  // Each row holds the kind, the command, its arguments and the start of the expected message.
  // Only the start is compared, so the text may go on with more help after it.
  const std::tuple<const char*, const char*, json::Value, const char*> cases[] = {
      {"kavra",
       "kavra_patch",
       {{"osc1_octave", 16}},
       "kavra_patch takes no 'osc1_octave': parameters go inside \"params\", as {\"params\": "
       "{\"osc1_octave\": ...}}"},
      {"ulvo",
       "synth_patch",
       {{"from", "lfo1"}, {"to", "cutoff"}, {"amount", 0.5}},
       "synth_patch takes no 'from': a modulation route goes inside \"mods\""},
      {"kavra",
       "kavra_patch",
       {{"cutof", 0.3}},
       "kavra_patch takes no 'cutof'; did you mean cutoff (inside \"params\")"},
      {"ulvo",
       "synth_patch",
       {{"presett", "reese wide"}},
       "synth_patch takes no 'presett'; did you mean preset"},
      {"lindell", "lindell_set", {{"sett", "Gospel"}}, "lindell_set takes no 'sett'; did you mean set?"},
      {"tovrin", "tovrin_set", {{"gian", 3}}, "tovrin_set takes no 'gian'; did you mean gain"},
  };
  for (const auto& [kind, name, args, said] : cases) {
    model::Plugin plug = snapshot(kind);
    const std::string m = message_of(plugin_command(name, args, plug));
    EXPECT_EQ(m.rfind(said, 0), 0u) << m;
    EXPECT_TRUE(plug.params.empty()) << name;
  }
}

// A close name gets a suggestion; one that resembles nothing gets the list of commands instead.
// For a gate that list is just the two the sounds catalogue answers for every kind.
TEST(CommandDispatch, AMisspeltCommandIsNamedWithTheNearest) {
  EXPECT_EQ(unknown_command("kavra", "kavra_pach"),
            "kavra has no command 'kavra_pach'; did you mean kavra_patch?");
  EXPECT_EQ(unknown_command("gate", "chop"),
            "gate has no command 'chop'; its commands: sound_list, sound_favorite");
}

// On an error this records the message as a failure but does not stop the test. The caller then
// gets a null value, so its own comparisons run on and fail as well.
json::Value added(model::Plugin& eq, const json::Value& args) {
  const CommandAnswer a = eq_band_add(eq, args);
  if (const auto* m = std::get_if<std::string>(&a)) ADD_FAILURE() << *m;
  const auto* v = std::get_if<json::Value>(&a);
  return v ? *v : json::Value();
}

// The whole reply is compared, so a missing or an extra field fails too. The on and bypass
// switches are not part of the reply and are read from the parameters. The second call gets band 2
// because the first one left b1_on at 1.
TEST(EqBandAdd, DefaultsFillAnEmptyEqFromBandOne) {
  model::Plugin eq = snapshot("eq");
  EXPECT_EQ(added(eq, {{"freq", 1000}}), json::Value::parse(R"({"band": 1, "prefix": "b1", "plugin": "slot-7",
      "type": "bell", "freq": 1000.0, "gain": 0.0, "q": 1.0, "slope": 12.0, "dyn_thresh": -30.0,
      "dyn_range": 0.0, "place": "stereo"})"));
  EXPECT_EQ(eq.params.at("b1_on"), 1.0);
  EXPECT_EQ(eq.params.at("b1_bypass"), 0.0);
  EXPECT_EQ(added(eq, {{"freq", 2000}})["band"], 2);
}

// The default q follows the band type: 4 for a notch, 0.5 for a tilt, about 0.707 for cuts and
// shelves, 1 for a bell. A q given as text is ignored and that default stands. A type or place may
// also be a number, which is rounded and then clamped to the list: 2.5 becomes 3, low_cut, and 99
// becomes the last entry, tilt. Null counts as not given.
TEST(EqBandAdd, ArgumentTable) {
  struct Case {
    json::Value args;
    const char* type;
    double q;
    const char* place;
  };
  const Case cases[] = {
      {{{"type", "notch"}, {"freq", 50}}, "notch", 4.0, "stereo"},
      {{{"type", "low_cut"}, {"freq", 80}, {"q", 2}}, "low_cut", 2.0, "stereo"},
      {{{"type", "Low-Shelf"}, {"freq", 80}}, "low_shelf", 0.7071067811865476, "stereo"},
      {{{"type", "hp"}, {"freq", 80}, {"q", "2"}}, "low_cut", 0.7071067811865476, "stereo"},
      {{{"type", "tilt"}, {"freq", 800}}, "tilt", 0.5, "stereo"},
      {{{"type", 2.5}, {"freq", 200}}, "low_cut", 0.7071067811865476, "stereo"},  // halves away from zero
      {{{"type", -4}, {"freq", 200}}, "bell", 1.0, "stereo"},
      {{{"type", 99}, {"freq", 200}}, "tilt", 0.5, "stereo"},
      {{{"type", nullptr}, {"freq", 200}}, "bell", 1.0, "stereo"},
      {{{"place", "side"}, {"freq", 300}}, "bell", 1.0, "side"},
      {{{"place", "MID"}, {"freq", 300}}, "bell", 1.0, "mid"},
      {{{"place", nullptr}, {"freq", 300}}, "bell", 1.0, "stereo"},
      {{{"place", 3.5}, {"freq", 300}}, "bell", 1.0, "side"},
      {{{"place", -1}, {"freq", 300}}, "bell", 1.0, "stereo"},
  };
  for (const Case& c : cases) {
    // A fresh EQ per row keeps each result on band 1, free of what earlier rows set.
    model::Plugin eq = snapshot("eq");
    const json::Value reply = added(eq, c.args);
    EXPECT_EQ(reply["type"], c.type) << c.args.dump();
    EXPECT_EQ(reply["q"], c.q) << c.args.dump();
    EXPECT_EQ(reply["place"], c.place) << c.args.dump();
  }
  model::Plugin eq = snapshot("eq");
  const json::Value full = added(eq, {{"type", "bell"},
                                      {"freq", 440.5},
                                      {"gain", -6},
                                      {"q", 3},
                                      {"slope", 24},
                                      {"dyn_thresh", -20},
                                      {"dyn_range", -6},
                                      {"place", 4}});
  EXPECT_EQ(full["freq"], 440.5);
  EXPECT_EQ(full["gain"], -6.0);
  EXPECT_EQ(full["slope"], 24.0);
  EXPECT_EQ(full["dyn_thresh"], -20.0);
  EXPECT_EQ(full["dyn_range"], -6.0);
  // The map stores the placement as its index, 4 for side, while the reply gives the name.
  EXPECT_EQ(eq.params.at("b1_place"), 4.0);
}

// All arguments are checked before the first write: even the defaults are not filled in when one
// is refused. The last row breaks type, place and freq at once and shows that type is judged
// first. A boolean type is an error, although a number is accepted.
TEST(EqBandAdd, MessagesLeaveTheMapUntouched) {
  const std::string types = "bell, low_shelf, high_shelf, low_cut, high_cut, notch, band_pass, tilt";
  const std::pair<json::Value, std::string> cases[] = {
      {{{"type", true}, {"freq", 100}}, "'type' must be a name"},
      {{{"type", json::Value::array()}, {"freq", 100}}, "'type' must be a name"},
      {{{"type", "wobble"}, {"freq", 100}}, "unknown band type 'wobble'. Use one of: " + types},
      {{{"place", json::Value::object()}, {"freq", 100}}, "'place' must be a name"},
      {{{"place", "up"}, {"freq", 100}},
       "unknown placement 'up'. Use one of: stereo, left, right, mid, side"},
      {{{"freq", "1000"}}, "missing number 'freq'"},
      {json::Value::object(), "missing number 'freq'"},
      {json::Value("freq"), "missing number 'freq'"},
      {{{"type", "wobble"}, {"place", true}},
       "unknown band type 'wobble'. Use one of: " + types},  // first wins
  };
  for (const auto& [args, text] : cases) {
    model::Plugin eq = snapshot("eq");
    EXPECT_EQ(message_of(eq_band_add(eq, args)), text) << args.dump();
    EXPECT_TRUE(eq.params.empty()) << args.dump();
  }
}

TEST(EqBandAdd, TakesTheLowestBandThatIsOffAndSaysWhenNoneIs) {
  model::Plugin eq = snapshot("eq");
  eq.params = dsp::eq::defaults();
  // The condition covers both comparisons: bands 3 and 21 to 24 are off, the rest on. Band 3 must
  // win as the lowest gap, not the first one after the bands in use.
  for (size_t b = 1; b <= 24; ++b) eq.params["b" + std::to_string(b) + "_on"] = b == 3 || b > 20 ? 0.0 : 1.0;
  EXPECT_EQ(added(eq, {{"freq", 100}})["band"], 3);
  for (size_t b = 1; b <= 24; ++b) eq.params["b" + std::to_string(b) + "_on"] = 1.0;
  // The copy is taken with all 24 bands on, so the last check shows that a full EQ is refused
  // without overwriting any band.
  const dsp::ParamMap before = eq.params;
  EXPECT_EQ(message_of(eq_band_add(eq, {{"freq", 100}})),
            "all 24 EQ bands are in use \u2014 turn one off first (bN_on = 0)");
  EXPECT_EQ(eq.params, before);
}

}  // namespace
}  // namespace plenvor::commands
