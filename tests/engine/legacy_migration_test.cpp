// The analog-style synthesizer's former name: its name mappings, and the move of its user presets
// and favourites list in a settings folder of the test's own.
#include <gtest/gtest.h>

#include "dsp/kavra/legacy.h"
#include "fx_presets/migrate.h"
#include "fx_presets/store.h"
#include "support/settings_folder.h"

namespace plenvor::fx_presets {
namespace {

namespace legacy = dsp::kavra::legacy;
using test::SettingsFolder;

TEST(KavraLegacy, NamesAndIds) {
  // A preset name is matched whole, with outer spaces and case ignored: "  kavra organ " maps, but
  // "Kavra Organs" does not. A name without a mapping comes back exactly as given, spaces
  // included.
  const std::pair<std::string, std::string> names[] = {
      {"  kavra organ ", "Hearth Organ"}, {"KAVRA ORGAN", "Hearth Organ"},
      {"Kavra Organs", "Kavra Organs"},   {"Hearth Organ", "Hearth Organ"},
      {" Rubber Funk ", " Rubber Funk "},
  };
  for (const auto& [in, out] : names) EXPECT_EQ(legacy::preset_name(in), out) << in;
  // The type ignores case but is not trimmed, so "sunfell " with its trailing space stays as it
  // is.
  EXPECT_EQ(legacy::canonical_ty("SUNFELL"), "kavra");
  EXPECT_EQ(legacy::canonical_ty("sunfell "), "sunfell ");
  EXPECT_EQ(legacy::canonical_ty("kavra"), "kavra");
  // Ids are stricter than bare types: the type part must match in exact case, so "inst:Sunfell"
  // and "preset:Ulvo:..." pass through. In a preset id the name part is mapped too, under the
  // type's present name, so "preset:sunfell:kavra organ" changes in both places.
  const std::pair<std::string, std::string> ids[] = {
      {"inst:sunfell", "inst:kavra"},
      {"inst:Sunfell", "inst:Sunfell"},
      {"preset:sunfell:Rubber Funk", "preset:kavra:Rubber Funk"},
      {"preset:sunfell:kavra organ", "preset:kavra:Hearth Organ"},
      {"preset:sunfell:", "preset:kavra:"},
      {"preset:kavra:Kavra Organ", "preset:kavra:Hearth Organ"},
      {"preset:kavra:Hearth Organ", "preset:kavra:Hearth Organ"},
      {"preset:ulvo:Sub Sine", "preset:ulvo:Sub Sine"},
      {"preset:ulvo: sub BASS", "preset:ulvo:Sub Sine"},
      {"preset:ulvo:Big Supersaw", "preset:ulvo:Wide Supersaw"},
      {"preset:Ulvo:Big Supersaw", "preset:Ulvo:Big Supersaw"},
      {"inst:kavra", "inst:kavra"},
      {"kavra", "kavra"},
      {"", ""},
  };
  for (const auto& [in, out] : ids) EXPECT_EQ(legacy::sound_id(in), out) << in;
  // The upgrade fills in only the octaves that are missing, with 1; the 3 already there is kept.
  dsp::ParamMap params{{"osc2_octave", 3}};
  legacy::upgrade_user_params(params);
  EXPECT_EQ(params, (dsp::ParamMap{{"osc1_octave", 1}, {"osc2_octave", 3}, {"osc3_octave", 1}}));
}

// Leaves out osc1_octave and osc3_octave, so a moved copy can be told from the old one by the two
// values the upgrade adds.
constexpr const char* WARM_LEAD =
    R"({"name": "Warm Lead", "type": "sunfell", "category": "lead", "tags": ["old"], "params": {"osc2_octave": 2, "cutoff": 0.4}, "state": "s"})";

TEST(LegacyMigration, MovesPresetsUpgradedAndRemovesTheEmptyOldFolder) {
  SettingsFolder folder;
  folder.write("presets/sunfell/Warm Lead.json", WARM_LEAD);
  folder.write("presets/eq/x.json", R"({"name": "x", "type": "eq", "params": {}})");
  const auto presets = list("kavra");  // every lookup migrates first
  ASSERT_EQ(presets.size(), 1u);
  const UserPreset& p = presets[0];
  // The source must name the file's new place, not the one it was read from.
  EXPECT_EQ(p.source, folder.path() / "presets/kavra/Warm Lead.json");
  EXPECT_EQ(p.name, "Warm Lead");
  EXPECT_EQ(p.type, "kavra");
  EXPECT_EQ(p.category, "lead");
  EXPECT_EQ(p.tags, (std::vector<std::string>{"old"}));
  EXPECT_EQ(p.state, "s");
  EXPECT_EQ(p.params,
            (dsp::ParamMap{{"cutoff", 0.4}, {"osc1_octave", 1}, {"osc2_octave", 2}, {"osc3_octave", 1}}));
  // The old folder goes because its only file has moved; the eq preset shows that other types'
  // folders are left alone.
  EXPECT_FALSE(folder.exists("presets/sunfell"));
  EXPECT_TRUE(folder.exists("presets/eq/x.json"));
  migrate_legacy();  // nothing left to do
  EXPECT_EQ(list("kavra").size(), 1u);
}

TEST(LegacyMigration, NeverReplacesAPresentPresetAndLeavesWhatIsNotAPreset) {
  SettingsFolder folder;
  folder.write("presets/sunfell/Warm Lead.json", WARM_LEAD);
  folder.write("presets/sunfell/notes.txt", "not a preset");
  folder.write("presets/sunfell/broken.json", "{\"name\": ");
  folder.write("presets/kavra/Warm Lead.json",
               R"({"name": "Warm Lead", "type": "kavra", "params": {"mine": 1}})");
  migrate_legacy();
  // Compared as text: a preset that cannot move is not upgraded in place either.
  EXPECT_EQ(folder.read("presets/sunfell/Warm Lead.json"), WARM_LEAD);
  EXPECT_TRUE(folder.exists("presets/sunfell/notes.txt"));
  EXPECT_TRUE(folder.exists("presets/sunfell/broken.json"));
  // The lookup ignores case. Having "mine" as the sole parameter shows that the two presets were
  // not merged.
  EXPECT_EQ(find("kavra", "warm lead")->params, (dsp::ParamMap{{"mine", 1}}));
  // Once the obstacle is gone, the next lookup moves the preset.
  std::filesystem::remove(folder.path() / "presets/kavra/Warm Lead.json");
  // The file on disk has no osc1_octave, so this value proves that the lookup both moved and
  // upgraded it.
  EXPECT_EQ(find("kavra", "warm lead")->params.at("osc1_octave"), 1.0);
  EXPECT_FALSE(folder.exists("presets/sunfell/Warm Lead.json"));
  EXPECT_TRUE(folder.exists("presets/sunfell"));  // still holds the others
}

TEST(LegacyMigration, LeavesAnUntouchedFolderUntouched) {
  SettingsFolder folder;
  migrate_legacy();
  // With nothing to move, not even an empty presets folder may be created.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(LegacyMigration, MergesFavouritesUnderPresentNames) {
  SettingsFolder folder;
  folder.write("presets/sunfell-favourites.txt", "Kavra Organ\r\nBass One\n\n  \nkavra organ\nNew\n");
  folder.write("presets/kavra-favourites.txt", "Bass One\n");
  migrate_legacy();
  // "Bass One" is already present, blank lines are dropped, and both spellings of "Kavra Organ"
  // become one "Hearth Organ". New names follow the present ones in their old order, and the
  // carriage returns are gone.
  EXPECT_EQ(folder.read("presets/kavra-favourites.txt"), "Bass One\nHearth Organ\nNew\n");
  EXPECT_FALSE(folder.exists("presets/sunfell-favourites.txt"));
}

TEST(LegacyMigration, FavouritesThatCannotBeWrittenOrReadStayWhereTheyAre) {
  SettingsFolder folder;
  folder.write("presets/sunfell-favourites.txt", "Kavra Organ\n");
  // A folder where the present list belongs can be neither read nor written as a file, which
  // forces the failure on any platform.
  std::filesystem::create_directories(folder.path() / "presets/kavra-favourites.txt");
  migrate_legacy();
  EXPECT_EQ(folder.read("presets/sunfell-favourites.txt"), "Kavra Organ\n");
  std::filesystem::remove(folder.path() / "presets/kavra-favourites.txt");
  // No present list yet: the old one becomes it.
  migrate_legacy();
  EXPECT_EQ(folder.read("presets/kavra-favourites.txt"), "Hearth Organ\n");
  EXPECT_FALSE(folder.exists("presets/sunfell-favourites.txt"));
}

}  // namespace
}  // namespace plenvor::fx_presets
