// The synthesizer's commands on an editor snapshot: "synth_patch" with factory and user presets
// and hostile arguments (a failing command leaves the snapshot byte for byte as it was), and
// "synth_preset_save" in a settings folder of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "commands/dispatch.h"
#include "commands/ulvo.h"
#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/presets/presets.h"
#include "dsp/ulvo/vocabulary.h"
#include "fx_presets/store.h"
#include "json/parse.h"
#include "support/settings_folder.h"
#include "support/thread_cpu.h"

namespace {

using namespace plenvor;
using answer::CommandAnswer;
using dsp::ulvo::patch::State;
using json::Value;

// Passed inside each expected State::encode value below, so that comparing states also shows
// whether the user's own tables came through a command.
const dsp::ulvo::recipes::UserTable TABLE{"mine", "", 1, 1, "AAAA"};

// The kind has to be exactly "ulvo" for plugin_command to pass the snapshot on to these commands.
// Without arguments the result has no parameters and no state.
model::Plugin ulvo(dsp::ParamMap params = {}, std::optional<std::string> state = std::nullopt) {
  model::Plugin p;
  p.kind = "ulvo";
  p.params = std::move(params);
  p.state = std::move(state);
  return p;
}

// A message in place of a value is recorded as a non-fatal failure and a null value is returned,
// so the test runs on. That is why some calls below ignore the result: the call alone asserts that
// the command succeeded. An answer holding neither a message nor a value also gives null, but
// records no failure.
Value reply(const CommandAnswer& a) {
  if (const auto* m = std::get_if<std::string>(&a)) ADD_FAILURE() << *m;
  const auto* v = std::get_if<Value>(&a);
  return v ? *v : Value();
}

// Any answer that is not a message becomes a fixed text, so a comparison with an expected message
// fails readably instead of throwing.
std::string message(const CommandAnswer& a) {
  const auto* m = std::get_if<std::string>(&a);
  return m ? *m : "(no message)";
}

// Both dereferences are unchecked, so the name must belong to a factory preset that exists.
const dsp::ulvo::presets::Preset& factory(std::string_view name) { return **dsp::ulvo::presets::find(name); }

TEST(UlvoPatchCommand, FactoryPresetsAndTheStatesPresetName) {
  const auto with_table = State::encode({"Old", {TABLE}});
  model::Plugin p = ulvo({{"pitch", 3}}, with_table);
  // The name is matched without regard to case, while the state and the answer carry the preset's
  // own spelling, "Reese Wide". The old pitch of 3 must not linger, hence the comparison of the
  // whole parameter map.
  Value d = reply(commands::ulvo::patch_plugin(Value{{"preset", "reese wide"}}, p));
  EXPECT_EQ(p.params, factory("Reese Wide").params);
  EXPECT_EQ(p.state, State::encode({"Reese Wide", {TABLE}}));
  EXPECT_EQ(d["preset"], "Reese Wide");
  EXPECT_TRUE(d["summary"].get<std::string>().starts_with("\"Reese Wide\": "));

  // Parameters without a preset are an edit of the current sound: pitch changes and the preset
  // name stays.
  reply(commands::ulvo::patch_plugin(Value{{"params", {{"pitch", 2}}}}, p));
  EXPECT_EQ(p.params.at("pitch"), 2);
  EXPECT_EQ(State::parse(p.state).preset, "Reese Wide");
  // "init" empties the parameters and drops the preset name, but the user tables belong to the
  // snapshot and survive.
  reply(commands::ulvo::patch_plugin(Value{{"init", true}}, p));
  EXPECT_TRUE(p.params.empty());
  EXPECT_EQ(p.state, State::encode({std::nullopt, {TABLE}}));

  // With neither a name nor tables left, the state becomes absent rather than an encoded empty
  // one.
  model::Plugin plain = ulvo({}, State::encode({"Old", {}}));
  d = reply(commands::ulvo::patch_plugin(Value{{"init", true}}, plain));
  EXPECT_EQ(plain.state, std::nullopt) << "nothing left to keep";
  EXPECT_TRUE(d["preset"].is_null());

  // Not an object: nothing changes and the unchanged sound is described.
  model::Plugin same = ulvo({{"pitch", 3}}, "not json");
  // A state that does not parse counts as having no preset name for the description, yet the text
  // itself is left in place.
  EXPECT_EQ(reply(commands::ulvo::patch_plugin(Value(7), same)), dsp::ulvo::patch::describe({{"pitch", 3}}, std::nullopt));
  EXPECT_EQ(same.params, (dsp::ParamMap{{"pitch", 3}}));
  EXPECT_EQ(same.state, "not json");
}

TEST(UlvoPatchCommand, UserPresetsBeatFactoryOnesOnlyWithoutCategory) {
  test::SettingsFolder folder;
  // The stored state carries the name "x" on purpose: after loading, the snapshot has to be named
  // after the preset, "Reese", and not after what its state says.
  fx_presets::UserPreset mine{"Reese", "ulvo", "", "", {}, {{"pitch", 5}}, State::encode({"x", {TABLE}}), {}};
  ASSERT_TRUE(fx_presets::save(mine));
  model::Plugin p = ulvo({{"fine", 9}});
  // "REESE " matches in spite of its case and trailing space. The preset replaces the old
  // parameters, so fine = 9 is gone, and "params" is then merged over it: pitch 5 from the preset
  // plus voices 4 from the call.
  Value d = reply(commands::ulvo::patch_plugin(Value{{"preset", "REESE "}, {"params", {{"voices", 4}}}}, p));
  EXPECT_EQ(p.params, (dsp::ParamMap{{"pitch", 5}, {"voices", 4}}));
  EXPECT_EQ(p.state, State::encode({"Reese", {TABLE}})) << "named after the user preset, its tables kept";
  EXPECT_EQ(d["preset"], "Reese");

  // The mere presence of "category", even as null, limits the search to factory presets, so the
  // same name now finds the other sound.
  reply(commands::ulvo::patch_plugin(Value{{"preset", "Reese"}, {"category", nullptr}}, p));
  EXPECT_EQ(p.params, factory("Reese").params);
  EXPECT_EQ(State::parse(p.state).preset, "Reese");
  EXPECT_EQ(State::parse(p.state).user.size(), 1u) << "a factory preset keeps the user tables";

  // A user preset whose parameters cannot be merged fails, and nothing changes.
  fx_presets::UserPreset broken{"Broken", "ulvo", "", "", {}, {{"nope", 1}}, std::nullopt, {}};
  ASSERT_TRUE(fx_presets::save(broken));
  // A full copy is needed because the snapshot already holds the factory sound from the step
  // above, and that is what the failed load must leave.
  const model::Plugin before = p;
  EXPECT_TRUE(message(commands::ulvo::patch_plugin(Value{{"preset", "broken"}}, p))
                  .starts_with("Ulvo has no parameter 'nope'"));
  EXPECT_EQ(p.params, before.params);
  EXPECT_EQ(p.state, before.state);
}

// Wraps the number 1 in one-element arrays from the inside out, so a depth of 3 gives [[[1]]] and
// 0 gives plain 1. The loop needs no recursion, and moving the value at each step avoids copying
// the whole nest every time.
Value nested(size_t depth) {
  Value v = 1;
  for (size_t i = 0; i < depth; ++i) {
    Value outer = Value::array();
    outer.push_back(std::move(v));
    v = std::move(outer);
  }
  return v;
}

TEST(UlvoPatchCommand, HostileArgumentsGiveTheirMessageAndChangeNothing) {
  const std::string units =
      "Units: dist, filter, chorus, phaser, flanger, eq, comp, delay, reverb, shimmer, dimension, shifter, "
      "resonator, gate, tape, wah, pump";
  // Cycles through 142 destinations with one source. That is far more than the 32 slots, so the
  // list must end in the message about full slots.
  Value many_routes = Value::array();
  for (size_t i = 0; i < 100000; ++i)
    many_routes.push_back({{"from", "lfo3"}, {"to", dsp::ulvo::ULVO_PARAMS[dsp::ulvo::dests()[i % 142]].name}, {"amount", 0.1}});
  // A hundred thousand repeats of two valid units, written with and without the prefix and in
  // mixed case, come before the one unknown name. The expected message names only that last entry,
  // without its "fx_", so repeats are no error in themselves.
  Value many_units = Value::array();
  for (size_t i = 0; i < 100000; ++i) many_units.push_back(i % 2 ? "fx_delay" : "Reverb");
  many_units.push_back("fx_nope");
  // One mebibyte of text (1 << 20 = 1048576 characters); the expected messages repeat it uncut.
  const std::string mb(1 << 20, 'q');
  // Neither byte can occur in UTF-8. The messages must still echo both unchanged.
  const std::string bad_utf8 = "\xff\xfe";

  // Kept out of the table of cases, since building that table would copy the 20000 levels; check
  // takes it by reference instead.
  json::HeldValue deep;
  deep.value = Value::object();
  deep.value["params"] = Value::object();
  deep.value["params"]["pitch"] = nested(20000);
  // Each row pairs arguments with the complete message. Numbers may come as text, so "nan", "-inf"
  // and "1e999", which is beyond the range of a double, must be refused like the real non-finite
  // values. The last two rows join a valid preset or "init" with a bad part, which shows that the
  // good part is not applied on its own.
  const std::pair<Value, std::string> cases[] = {
      {{{"params", 3}}, "'params' must be an object of parameter name to number or name"},
      {{{"params", "pitch"}}, "'params' must be an object of parameter name to number or name"},
      {{{"params", Value::array()}}, "'params' must be an object of parameter name to number or name"},
      {{{"params", true}}, "'params' must be an object of parameter name to number or name"},
      {{{"params", {{"pitch", Value::object()}}}}, "pitch must be a number or a name"},
      {{{"params", {{"pitch", "nan"}}}}, "pitch must be a finite number"},
      {{{"params", {{"pitch", "-inf"}}}}, "pitch must be a finite number"},
      {{{"params", {{"pitch", "1e999"}}}}, "pitch must be a finite number"},
      {{{"params", {{"pitch", HUGE_VAL}}}}, "pitch must be a finite number"},
      {{{"params", {{"pitch", -HUGE_VAL}}}}, "pitch must be a finite number"},
      {{{"params", {{"pitch", std::nan("")}}}}, "pitch must be a finite number"},
      {{{"preset", bad_utf8}}, "no preset named '" + bad_utf8 + "'. synth_presets lists them by category"},
      {{{"params", {{bad_utf8, "x"}}}}, "Ulvo has no parameter '" + bad_utf8 + "'"},
      {{{"mods", many_routes}}, "all 32 modulation slots are in use; remove one by setting its amount to 0"},
      {{{"mods", {{{"from", "lfo1"}, {"to", "pitch"}, {"amount", HUGE_VAL}}}}}, "amount must be a number between -1 and 1"},
      {{{"fx_order", many_units}}, "unknown effects unit 'nope'. " + units},
      {{{"preset", mb}}, "no preset named '" + mb + "'. synth_presets lists them by category"},
      {{{"category", mb}}, "unknown category '" + mb + "'. Categories: bass, lead, supersaw, pluck, keys, pad, "
                           "strings, brass, bell, arp, fx, drums, vocal, texture, huge, funk, house, electro, "
                           "dubstep, dnb, drone, edm, synthwave"},
      {{{"params", {{mb, "x"}}}}, "Ulvo has no parameter '" + mb + "'"},
      {{{"preset", "Sub Sine"}, {"params", {{"nope", "x"}}}}, "Ulvo has no parameter 'nope'"},
      {{{"init", true}, {"mods", {{{"to", "pitch"}}}}}, "each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)"},
  };
  // The starting sound is not empty, so a preset, an "init" or an edit that was applied before the
  // failure would show up in the comparison.
  const dsp::ParamMap params{{"pitch", 3}, {"fx_delay_on", 1}};
  const auto state = State::encode({"Reese", {TABLE}});
  // Every case gets a fresh snapshot, so one that did change something could not affect the next.
  auto check = [&](const Value& args, const std::string& expected) {
    model::Plugin p = ulvo(params, state);
    EXPECT_EQ(message(commands::plugin_command("synth_patch", args, p)), expected);
    EXPECT_EQ(p.params, params);
    EXPECT_EQ(p.state, state);
  };
  for (const auto& [args, expected] : cases) check(args, expected);
  check(deep.value, "pitch must be a number or a name");

  // A long list of the same route is one route.
  Value same_route = Value::array();
  // These entries use the short keys "src", "dst" and "amt" in place of "from", "to" and "amount".
  // All of them share one slot, which leaves 32 - 1 = 31 free.
  for (size_t i = 0; i < 100000; ++i) same_route.push_back({{"src", "lfo1"}, {"dst", "pitch"}, {"amt", 0.25}});
  model::Plugin p = ulvo(params, state);
  const Value d = reply(commands::plugin_command("synth_patch", {{"mods", same_route}}, p));
  EXPECT_EQ(d["free_mod_slots"], 31);
  // Routes are kept among the parameters, so adding one leaves the preset name and the tables in
  // the state alone.
  EXPECT_EQ(p.state, state);
}

TEST(UlvoPresetSave, SavesRefusesFactoryNamesAndReloads) {
  test::SettingsFolder folder;
  model::Plugin p = ulvo({{"pitch", 4}}, State::encode({"Reese", {TABLE}}));
  // Saving renames the preset in the live snapshot, so the original is copied first for the
  // comparisons further down.
  const model::Plugin before = p;
  // The factory name is recognised despite spaces and case, while the message quotes the name as
  // it was given.
  EXPECT_EQ(message(commands::plugin_command("synth_preset_save", {{"name", " sub sine "}}, p)),
            "' sub sine ' is a factory preset; save yours under another name");
  // A name that is not text is treated like an absent one.
  EXPECT_EQ(message(commands::plugin_command("synth_preset_save", {{"name", 5}}, p)), "missing 'name'");
  EXPECT_EQ(p.state, before.state);

  // The name is trimmed to "My/Bass", the category is lowered to "bass", and the number among the
  // tags is dropped without failing the save.
  const Value saved = reply(commands::plugin_command(
      "synth_preset_save",
      {{"name", " My/Bass "}, {"category", "BASS"}, {"about", "Low"}, {"tags", {"warm", 3, "dark"}}}, p));
  // The slash becomes an underscore in the file name only, so a name cannot add a folder level;
  // the preset itself keeps "My/Bass".
  const auto file = folder.path() / "presets" / "ulvo" / "My_Bass.json";
  EXPECT_EQ(saved, (Value{{"saved", "My/Bass"}, {"file", file.string()}}));
  EXPECT_EQ(p.state, State::encode({"My/Bass", {TABLE}}));
  const auto stored = fx_presets::find("ulvo", "my/bass");
  // Must stop the test here, as the lines below dereference the result.
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->category, "bass");
  EXPECT_EQ(stored->about, "Low");
  EXPECT_EQ(stored->tags, (std::vector<std::string>{"warm", "dark"}));
  EXPECT_EQ(stored->state, State::encode({std::nullopt, {TABLE}})) << "stored without a preset name";

  // Loading into an empty snapshot shows that the file holds the whole sound. The name in the
  // state comes from the preset, since the stored state has none.
  model::Plugin other = ulvo();
  reply(commands::plugin_command("synth_patch", {{"preset", "My/Bass"}}, other));
  EXPECT_EQ(other.params, before.params);
  EXPECT_EQ(other.state, State::encode({"My/Bass", {TABLE}}));
  // Tags given as bare text instead of a list are ignored: the save succeeds with no tags.
  reply(commands::plugin_command("synth_preset_save", {{"name", "Plain"}, {"tags", "warm"}}, other));
  EXPECT_TRUE(fx_presets::find("ulvo", "plain")->tags.empty());
}

TEST(UlvoCommands, OtherKindsAreNotMine) {
  // The kind is compared exactly, unlike preset names, so "Ulvo" with a capital is another kind.
  for (const char* kind : {"kavra", "Ulvo", ""}) {
    model::Plugin p = ulvo({{"pitch", 1}});
    p.kind = kind;
    // The arguments hold both a preset and a name, so they would suit either command and the kind
    // alone decides the answer.
    for (const char* name : {"synth_patch", "synth_preset_save"})
      EXPECT_TRUE(std::holds_alternative<answer::NotMine>(
          commands::plugin_command(name, {{"preset", "Reese"}, {"name", "x"}}, p)))
          << kind << " " << name;
    EXPECT_EQ(p.params, (dsp::ParamMap{{"pitch", 1}}));
  }
}

}  // namespace

namespace {

// The names of "params" are taken in time linear in their number: a hundred thousand of them, all
// unknown, are refused in less CPU time than reading their text four times over (a search of the known
// names for each would cost hundreds of times that), and leave the snapshot as it was. Both times are the
// thread's own, so a busy or slow machine stretches them alike.
TEST(UlvoPatchCommand, AHundredThousandNamesAreRefusedQuickly) {
  std::string text = "{\"params\": {";
  // Every name but the first brings its own leading comma, giving "n0": 1,"n1": 1 and so on.
  for (int i = 0; i < 100000; ++i) text += (i ? ",\"n" : "\"n") + std::to_string(i) + "\": 1";
  text += "}}";
  // Parsing the text is the yardstick: it is also linear in the number of names and runs on the
  // same thread and machine.
  const double read_started = test::thread_cpu_seconds();
  const auto args = json::parse(text);
  const double reading = test::thread_cpu_seconds() - read_started;
  ASSERT_TRUE(args.ok());
  model::Plugin p = ulvo({{"pitch", 3}});
  // The clock starts after the snapshot is built, so that only the command is measured.
  const double started = test::thread_cpu_seconds();
  const std::string refused = message(commands::plugin_command("synth_patch", *args, p));
  const double seconds = test::thread_cpu_seconds() - started;
  EXPECT_LT(seconds, 4 * reading) << "refusing took " << seconds << " s, reading " << reading << " s";
  // The wording is left open here; what counts is that the command answered with a message at all.
  EXPECT_NE(refused, "(no message)");
  EXPECT_EQ(p.params, (dsp::ParamMap{{"pitch", 3}}));
}

}  // namespace
