// The analog synthesizer's commands on an editor snapshot: "kavra_patch" with factory and user
// presets and hostile requests (a failing request leaves the snapshot as it was), and
// "kavra_preset_save" in a settings folder of the test's own.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/dispatch.h"
#include "commands/kavra.h"
#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"
#include "fx_presets/store.h"
#include "support/settings_folder.h"

namespace {

using namespace plenvor;
using answer::CommandAnswer;
using dsp::kavra::patch::State;
using json::Value;

// Builds the snapshot a command works on. The parameters may be sparse, even empty, and the state
// is a JSON text carrying the preset name, with nullopt standing for no name.
model::Plugin kavra(dsp::ParamMap params = {}, std::optional<std::string> state = std::nullopt) {
  model::Plugin p;
  p.kind = "kavra";
  p.params = std::move(params);
  p.state = std::move(state);
  return p;
}

// For requests that should succeed: a text answer is an error and fails the test with its wording.
// The failure is not fatal, so the caller goes on with a null value. A NotMine answer also gives
// null, but without a failure.
Value reply(const CommandAnswer& a) {
  if (const auto* m = std::get_if<std::string>(&a)) ADD_FAILURE() << *m;
  const auto* v = std::get_if<Value>(&a);
  return v ? *v : Value();
}

// The counterpart of reply for requests that should fail. The marker stands for an answer that is
// not text, so a table can also use it to expect success.
std::string message(const CommandAnswer& a) {
  const auto* m = std::get_if<std::string>(&a);
  return m ? *m : "(no message)";
}

// The name must be one that find knows, because the result is dereferenced without a check.
const dsp::ParamMap& factory(std::string_view name) { return (*dsp::kavra::presets::find(name))->params; }

TEST(KavraPatchCommand, FactoryPresetsInitAndTheStatesName) {
  test::SettingsFolder folder;
  model::Plugin p = kavra({{"cutoff", 3000}}, R"({"preset":"Old"})");
  Value d = reply(commands::plugin_command("kavra_patch", Value{{"preset", "Rubber Funk"}}, p));
  // Comparing the whole map shows that a preset replaces the old settings instead of merging with
  // them: the cutoff of 3000 must not survive.
  EXPECT_EQ(p.params, factory("Rubber Funk"));
  EXPECT_EQ(p.state, R"({"preset":"Rubber Funk"})");
  EXPECT_EQ(d["preset"], "Rubber Funk");
  EXPECT_EQ(d, dsp::kavra::patch::describe(p.params, "Rubber Funk"));

  // Changing a parameter by hand keeps the loaded preset's name in the state; only init clears it.
  reply(commands::plugin_command("kavra_patch", Value{{"params", {{"cutoff", 500}}}}, p));
  EXPECT_EQ(p.params.at("cutoff"), 500);
  EXPECT_EQ(p.state, R"({"preset":"Rubber Funk"})");
  d = reply(commands::plugin_command("kavra_patch", Value{{"init", true}}, p));
  EXPECT_EQ(p.params, dsp::kavra::defaults());
  EXPECT_EQ(p.state, std::nullopt);
  EXPECT_EQ(d["preset"], nullptr);
  // A bare string only fills in the defaults.
  p = kavra({{"cutoff", 700}}, R"({"preset":"Mine"})");
  // The string happens to name a factory preset, yet it is not taken as one: cutoff stays 700 and
  // the name stays "Mine", while the map grows from one entry to the full set.
  d = reply(commands::plugin_command("kavra_patch", Value("Rubber Funk"), p));
  EXPECT_EQ(p.params.size(), dsp::kavra::PARAM_COUNT);
  EXPECT_EQ(p.params.at("cutoff"), 700);
  EXPECT_EQ(d["preset"], "Mine");
}

TEST(KavraPatchCommand, UserPresetsComeFirstUnlessACategoryIsGiven) {
  test::SettingsFolder folder;
  folder.write("presets/kavra/my bass.json",
               R"({"name": "my bass", "type": "kavra", "params": {"cutoff": 321, "drive": 0.9}})");
  // Shares a factory preset's name and holds a misspelled key, so the error about 'cutof' reveals
  // that the user's file was chosen over the factory one.
  folder.write("presets/kavra/Rubber Funk.json",
               R"({"name": "Rubber Funk", "type": "kavra", "params": {"cutof": 1}})");
  model::Plugin p = kavra();
  // Three layers in order: the defaults, then the preset's cutoff and drive, then the request's
  // own age. The name matches regardless of case, and the state takes the stored spelling.
  reply(commands::plugin_command("kavra_patch", Value{{"preset", "My Bass"}, {"params", {{"age", 0}}}}, p));
  dsp::ParamMap expected = dsp::kavra::defaults();
  expected["cutoff"] = 321;
  expected["drive"] = 0.9;
  expected["age"] = 0;
  EXPECT_EQ(p.params, expected);
  EXPECT_EQ(p.state, R"({"preset":"my bass"})");
  // A user preset that stores an unknown name fails, and the snapshot stays as it was.
  const model::Plugin before = p;
  EXPECT_TRUE(message(commands::plugin_command("kavra_patch", Value{{"preset", "rubber funk"}}, p))
                  .starts_with("Kavra has no parameter 'cutof'"));
  EXPECT_EQ(p.params, before.params);
  EXPECT_EQ(p.state, before.state);
  // With a category the factory preset is loaded.
  reply(commands::plugin_command("kavra_patch", Value{{"preset", "rubber funk"}, {"category", "bass"}}, p));
  EXPECT_EQ(p.params, factory("Rubber Funk"));
}

TEST(KavraPatchCommand, AFailingRequestChangesNothing) {
  test::SettingsFolder folder;
  // The first three requests join a valid preset or init with a faulty second part. A command that
  // applied the first part before checking the second would leave its traces in the snapshot.
  const std::pair<Value, std::string> cases[] = {
      {Value{{"preset", "Acid Wire"}, {"params", {{"cutoff", std::nan("")}}}}, "cutoff must be a finite number"},
      {Value{{"preset", "Acid Wire"}, {"mods", {{{"to", "cutoff"}}}}}, "each mod needs 'from'"},
      {Value{{"init", true}, {"pattern", ""}}, "the pattern is empty"},
      {Value{{"params", {{"slope", "steep"}}}}, "'steep' is not a choice for slope. Use one of: 6, 12, 18, 24"},
      {Value{{"category", "drums"}},
       "no category 'drums'. Categories: bass, lead, brass, keys, pad, sequence, arp, sync, fx, perc, modern"},
      {Value{{"preset", "qqqq"}}, "no Kavra preset 'qqqq' (kavra_presets lists them)"},
  };
  for (const auto& [request, expected] : cases) {
    model::Plugin p = kavra({{"cutoff", 900}}, R"({"preset":"Keep"})");
    EXPECT_EQ(message(commands::plugin_command("kavra_patch", request, p)), expected) << request.dump();
    // One entry must remain: a failed request may not even fill in the defaults.
    EXPECT_EQ(p.params, (dsp::ParamMap{{"cutoff", 900}})) << request.dump();
    EXPECT_EQ(p.state, R"({"preset":"Keep"})") << request.dump();
  }
}

TEST(KavraPatchCommand, OtherKindsAndNames) {
  model::Plugin ulvo = kavra();
  ulvo.kind = "Kavra";
  // Asks the synthesizer's own handler rather than the dispatcher, so that NotMine is visible. The
  // kind is compared with case, so "Kavra" is not "kavra".
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(commands::kavra::plugin_command("kavra_patch", Value::object(), ulvo)));
  model::Plugin p = kavra();
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(commands::kavra::plugin_command("synth_patch", Value::object(), p)));
  for (const char* name : {"kavra_describe", "kavra_presets", "kavra_arp", "kavra_seq"}) {
    const std::string line = message(commands::plugin_command(name, Value::object(), p));
    EXPECT_NE(line.find("kavra_patch"), std::string::npos) << name;
    EXPECT_EQ(line.find('\n'), std::string::npos) << name;
    EXPECT_TRUE(p.params.empty()) << name;
  }
}

TEST(KavraPresetSave, StoresTheChangedParametersUnderATrimmedName) {
  test::SettingsFolder folder;
  model::Plugin p = kavra(factory("Acid Wire"), R"({"preset":"Acid Wire"})");
  // The name loses its outer spaces, the category is lowered to "bass", and the tag 3 is dropped
  // because it is not a string.
  const Value saved = reply(commands::plugin_command(
      "kavra_preset_save", Value{{"name", " Night Bass "}, {"category", "BASS"}, {"tags", {"dark", 3, "sub"}}}, p));
  EXPECT_EQ(saved["saved"], "Night Bass");
  EXPECT_EQ(saved["type"], "kavra");
  EXPECT_EQ(saved["file"], (folder.path() / "presets/kavra/Night Bass.json").string());
  EXPECT_EQ(p.state, R"({"preset":"Night Bass"})");
  EXPECT_EQ(p.params, factory("Acid Wire"));
  const auto stored = fx_presets::find("kavra", "night bass");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->category, "bass");
  EXPECT_EQ(stored->tags, (std::vector<std::string>{"dark", "sub"}));
  // The file gets only the sparse form, while the plugin above keeps its full map.
  EXPECT_EQ(stored->params, dsp::kavra::sparse(factory("Acid Wire")));
  EXPECT_EQ(stored->state, std::nullopt);
}

TEST(KavraPresetSave, RefusalsAndNamesThatAreNoPaths) {
  test::SettingsFolder folder;
  // The factory name is recognised despite spaces and case, but the message quotes it as sent. A
  // number or a bare string counts as a missing name, whereas blanks alone are a name that trims
  // to nothing.
  const std::pair<Value, std::string> refused[] = {
      {Value{{"name", " rubber funk "}}, "' rubber funk ' is a factory preset; save yours under another name"},
      {Value{{"name", "KAVRA ORGAN"}}, "(no message)"},
      {Value{{"name", 5}}, "missing 'name'"},
      {Value("x"), "missing 'name'"},
      {Value{{"name", "   "}}, "the preset needs a name"},
  };
  for (const auto& [args, expected] : refused) {
    model::Plugin p = kavra({}, R"({"preset":"Keep"})");
    const CommandAnswer a = commands::plugin_command("kavra_preset_save", args, p);
    EXPECT_EQ(message(a), expected) << args.dump();
    // A save that succeeds renames the state, so "Keep" is expected only after a refusal.
    if (expected != "(no message)") {
      EXPECT_EQ(p.state, R"({"preset":"Keep"})") << args.dump();
    }
  }
  // "/" and ".." stay inside the kind's folder.
  for (const char* name : {"../../escape", "a/b", "..", "/etc/x"}) {
    model::Plugin p = kavra({{"cutoff", 500}});
    const Value saved = reply(commands::plugin_command("kavra_preset_save", Value{{"name", name}}, p));
    const std::filesystem::path file = saved["file"].get<std::string>();
    // Stricter than lying somewhere below the folder: "a/b" used as a path would have the parent
    // presets/kavra/a.
    EXPECT_EQ(file.parent_path(), folder.path() / "presets/kavra") << name;
    EXPECT_TRUE(std::filesystem::exists(file)) << name;
    // Looking up the raw name must reach the same preset, whatever file name it was stored under.
    EXPECT_EQ(fx_presets::find("kavra", name)->params, (dsp::ParamMap{{"cutoff", 500}})) << name;
  }
}

}  // namespace
