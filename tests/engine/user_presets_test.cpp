// User presets in a settings folder of the test's own: file stems, paths, listing, finding,
// saving (replacement without loss, failures) and hostile files and names.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/home.h"
#include "fx_presets/file_stem.h"
#include "fx_presets/settings.h"
#include "fx_presets/store.h"
#include "support/settings_folder.h"

namespace plenvor::fx_presets {
namespace {

namespace fs = std::filesystem;
using test::SettingsFolder;

// Sets only the name, type and parameters, so `source` stays at its default and save() must find
// an earlier file by name. The default parameter lets tests that care only about names stay short.
UserPreset preset(std::string name, std::string type, dsp::ParamMap params = {{"cutoff", 0.5}}) {
  UserPreset p;
  p.name = std::move(name);
  p.type = std::move(type);
  p.params = std::move(params);
  return p;
}

std::vector<std::string> names(const std::vector<UserPreset>& presets) {
  std::vector<std::string> out;
  for (const UserPreset& p : presets) out.push_back(p.name);
  return out;
}

// Lists one folder level, with files of any name, so a forgotten temporary file shows up.
// Directory order is unspecified, hence the sort. It goes by bytes: "Solo 2.json" comes before
// "Solo.json" because a space is less than a dot.
std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FileStem, KeepsLettersDigitsAndSafePunctuation) {
  // In the first case the outer spaces go, '/' and ':' each become '_' and the inner space stays.
  // Replacement is one for one, so two bad bytes give two underscores. Dots are replaced only when
  // the name is nothing but dots, as ".." and "...x" show.
  const std::pair<std::string, std::string> cases[] = {
      {"  Bass/Lead: 2 ", "Bass_Lead_ 2"},
      {"Caf\u00e9 & Co.", "Caf\u00e9 & Co."},
      {"***", "___"},
      {"   ", "preset"},
      {"", "preset"},
      {"a_b", "a_b"},
      {"\u041f\u0430\u0434 \u0661\u0662",
       "\u041f\u0430\u0434 \u0661\u0662"},  // letters and digits of any script
      {"..", "__"},                         // never the folder above
      {".", "_"},
      {"...x", "...x"},
      {"a\\b\"c?<d>", "a_b_c__d_"},
      {std::string("tab\there\x01", 9), "tab_here_"},
      {std::string("bad\xff\xfe", 5), "bad__"},  // bytes that are not UTF-8
      {"x.json.tmp", "x.json.tmp"},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(file_stem(name), stem) << name;
}

// The environment is read anew on each call, so the steps peel off one source at a time: the
// variable, then XDG_CONFIG_HOME, then HOME. A variable left set from an earlier step would hide
// the next one.
TEST(SettingsFolderPath, TheVariableWinsExactlyAsSetElseTheConfigFolder) {
  setenv("PLENVOR_SETTINGS_DIR", "~/s", 1);
  EXPECT_EQ(settings(), fs::path("~/s"));  // no expansion
  unsetenv("PLENVOR_SETTINGS_DIR");
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(settings(), fs::path("/xdg/Plenvor"));
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(settings(), fs::path("/home/someone/.config/Plenvor"));
  setenv("PLENVOR_SETTINGS_DIR", "/tmp/s", 1);
  EXPECT_EQ(dir("kavra"), fs::path("/tmp/s/presets/kavra"));
  EXPECT_EQ(path("ulvo", "My Pad"), fs::path("/tmp/s/presets/ulvo/My Pad.json"));
  // The slash in each part becomes '_', so "../.." turns into the single folder name ".._..",
  // which no longer means a parent folder.
  EXPECT_EQ(path("../..", "../../etc/passwd"), fs::path("/tmp/s/presets/.._../.._.._etc_passwd.json"));
  unsetenv("PLENVOR_SETTINGS_DIR");
}

TEST(ShellExpand, OnlyALeadingTildeSlash) {
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(engine::shellexpand("~/Kits"), "/home/someone/Kits");
  for (const char* unchanged : {"~", "~bob/x", "/x/~/y", "Kits", ""})
    EXPECT_EQ(engine::shellexpand(unchanged), unchanged);
  // The byte FF cannot occur in UTF-8. It comes back as EF BF BD, the encoding of U+FFFD, so the
  // result is valid text.
  setenv("HOME", "/home/b\xffx", 1);
  EXPECT_EQ(engine::shellexpand("~/k"), "/home/b\xEF\xBF\xBDx/k");
}

TEST(UserPresetStore, SavesPrettyJsonAndReadsItBack) {
  SettingsFolder folder;
  // The keys are given out of order and one value is a whole number, to show that the file lists
  // them as a, m, z and writes -3 as -3.0.
  UserPreset p = preset("My Pad", "ulvo", {{"z", 1.0}, {"a", 0.1}, {"m", -3}});
  p.category = "pad";
  p.tags = {"warm", "wide"};
  p.state = "{\"preset\":\"My Pad\"}";
  auto saved = save(p);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, folder.path() / "presets/ulvo/My Pad.json");
  // The comparison is byte for byte: an empty `about` is still written, `state` is an escaped
  // string rather than nested JSON, and no newline ends the file.
  EXPECT_EQ(
      folder.read("presets/ulvo/My Pad.json"),
      "{\n  \"name\": \"My Pad\",\n  \"type\": \"ulvo\",\n  \"category\": \"pad\",\n  \"about\": \"\",\n"
      "  \"tags\": [\n    \"warm\",\n    \"wide\"\n  ],\n  \"params\": {\n    \"a\": 0.1,\n    \"m\": -3.0,\n"
      "    \"z\": 1.0\n  },\n  \"state\": \"{\\\"preset\\\":\\\"My Pad\\\"}\"\n}");
  const auto found = find("ulvo", " my pad ");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "My Pad");
  EXPECT_EQ(found->params, p.params);
  EXPECT_EQ(found->tags, p.tags);
  EXPECT_EQ(found->state, p.state);
  // find() records the file a preset was read from, and it is the same path that save() returned.
  EXPECT_EQ(found->source, *saved);
  EXPECT_EQ(files_in(folder.path() / "presets/ulvo"),
            (std::vector<std::string>{"My Pad.json"}));  // no leftovers
}

TEST(UserPresetStore, ListsOnlyValidJsonFilesSortedByTypeThenName) {
  SettingsFolder folder;
  const std::string minimal = R"({"name": "%", "type": "%t", "params": {"x": 1}})";
  auto file = [&](std::string name, std::string type) {
    std::string s = minimal;
    // "%t" can match only the type's mark, since a quote follows the '%' of the name. The search
    // for '%' then stops at the name, which comes first.
    s.replace(s.find("%t"), 2, type);
    s.replace(s.find('%'), 1, name);
    return s;
  };
  folder.write("presets/eq/a.json", file("beta", "eq"));
  // The extension is compared with its case, so this valid preset is not listed.
  folder.write("presets/eq/b.JSON", file("upper", "eq"));
  folder.write("presets/eq/c.json", "{not json");
  folder.write("presets/eq/d.txt", file("text", "eq"));
  // For std::filesystem a name whose only dot is its first character has no extension.
  folder.write("presets/eq/.json", file("hidden", "eq"));
  folder.write("presets/eq/e.json.tmp", file("temp", "eq"));
  folder.write("presets/eq/f.json", file("Alpha", "eq"));
  folder.write("presets/comp/z.json", file("zed", "comp"));
  folder.write("presets/comp/y.json", file("Later", "zz"));  // the type is not compared with the folder
  folder.write("presets/not-a-folder.json", file("loose", "eq"));
  EXPECT_EQ(names(list("eq")), (std::vector<std::string>{"Alpha", "beta"}));
  // The order follows the type stored in each file: "Later" lies in the comp folder but sorts last
  // because its type is "zz". The loose file directly under presets is left out.
  EXPECT_EQ(names(list()), (std::vector<std::string>{"zed", "Alpha", "beta", "Later"}));
  // A listing for one type picks the folder, so "Later" is included here despite its own type.
  EXPECT_EQ(names(list("comp")), (std::vector<std::string>{"zed", "Later"}));
  EXPECT_TRUE(list("nothing").empty());
}

TEST(UserPresetStore, ReadsOptionalKeysAndRefusesWrongShapes) {
  SettingsFolder folder;
  // The unknown key "extra" is ignored, and the whole number 2 is read as 2.0.
  folder.write("presets/k/minimal.json", R"({"name": "Min", "type": "k", "params": {"a": 2}, "extra": [1]})");
  // The binary entry passes its length because its first byte is NUL, which would otherwise end
  // the string. The deep entry nests 100000 arrays, enough to exhaust the stack of a parser that
  // recurses without a limit.
  const std::pair<std::string, std::string> refused[] = {
      {"no-params", R"({"name": "n", "type": "k"})"},
      {"no-name", R"({"type": "k", "params": {}})"},
      {"twice", R"({"name": "n", "name": "m", "type": "k", "params": {}})"},
      {"name-number", R"({"name": 5, "type": "k", "params": {}})"},
      {"tags-mixed", R"({"name": "n", "type": "k", "params": {}, "tags": ["a", 1]})"},
      {"params-text", R"({"name": "n", "type": "k", "params": {"a": "1"}})"},
      {"state-number", R"({"name": "n", "type": "k", "params": {}, "state": 3})"},
      {"array", R"([{"name": "n", "type": "k", "params": {}}])"},
      {"truncated", R"({"name": "n", "type": "k", "par)"},
      {"empty", ""},
      {"binary", std::string("\x00\xff\x13", 3)},
      {"deep", std::string(100000, '[') + std::string(100000, ']')},
  };
  for (const auto& [stem, text] : refused) folder.write("presets/k/" + stem + ".json", text);
  // Larger than a preset may be: not read at all.
  folder.write("presets/k/huge.json", R"({"name": "h", "type": "k", "params": {}, "about": ")" +
                                          std::string(MAX_PRESET_BYTES, 'x') + "\"}");
  // A pipe and a device among the presets are not waited on or read without end.
  ASSERT_EQ(mkfifo((folder.path() / "presets/k/pipe.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder.path() / "presets/k/zero.json");
  const auto all = list("k");
  // This must stop the test on failure, because the lines below index the first element.
  ASSERT_EQ(names(all), (std::vector<std::string>{"Min"}));
  EXPECT_EQ(all[0].category, "");
  EXPECT_EQ(all[0].about, "");
  EXPECT_TRUE(all[0].tags.empty());
  // A missing `state` stays distinct from an empty one, while a missing category or about reads as
  // empty text.
  EXPECT_FALSE(all[0].state.has_value());
  EXPECT_EQ(all[0].params, (dsp::ParamMap{{"a", 2.0}}));
}

TEST(UserPresetStore, FindMatchesTrimmedNameIgnoringCaseButNotStoredSpaces) {
  SettingsFolder folder;
  ASSERT_TRUE(save(preset("My Pad", "ulvo")));
  ASSERT_TRUE(save(preset(" Spaced", "ulvo")));
  ASSERT_TRUE(save(preset("\u00c9T\u00c9", "ulvo")));
  EXPECT_EQ(find("ulvo", " my pad ")->name, "My Pad");
  EXPECT_FALSE(find("ulvo", "Spaced").has_value());                 // stored with its leading space
  EXPECT_EQ(find("ulvo", "\u00e9t\u00e9")->name, "\u00c9T\u00c9");  // Unicode case
  EXPECT_FALSE(find("kavra", "My Pad").has_value());
}

TEST(UserPresetStore, WhatIsNoReadablePresetIsKeptAndTheSaveGoesBesideIt) {
  // One byte over the limit is the smallest size that must be refused.
  const std::string big(MAX_PRESET_BYTES + 1, ' ');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"cut short", R"({"name": "Solo", "type": "eq", "params": {"v")"},
      {"binary", std::string("\x00\x9f\xff\x01json", 8)},
      {"not a preset", R"({"name": 3})"},
      {"over the read limit", big},
  };
  for (const auto& [what, bytes] : cases) {
    // Each case gets a fresh folder, so the number in "Solo 2.json" cannot come from a file of the
    // case before.
    SettingsFolder folder;
    const fs::path kind = folder.path() / "presets/eq";
    folder.write("presets/eq/Solo.json", bytes);
    const auto saved = save(preset("Solo", "eq", {{"v", 1}}));
    ASSERT_TRUE(saved) << what << ": " << saved.error().message;
    EXPECT_EQ(saved->filename(), "Solo 2.json") << what;
    EXPECT_EQ(folder.read("presets/eq/Solo.json"), bytes) << what;
    // Saving it again replaces its own file, still beside the one it cannot read.
    ASSERT_EQ(save(preset("Solo", "eq", {{"v", 2}}))->filename(), "Solo 2.json") << what;
    // The lookup passes over the unreadable Solo.json and reaches the preset in the numbered file.
    EXPECT_EQ(find("eq", "Solo")->params.at("v"), 2.0) << what;
    EXPECT_EQ(files_in(kind), (std::vector<std::string>{"Solo 2.json", "Solo.json"})) << what;
  }
  // A folder in the way of a preset saved under another case: the folder stays, the preset goes
  // beside it and its earlier file goes only once the new one is written.
  SettingsFolder folder;
  ASSERT_TRUE(save(preset("PAD", "ulvo", {{"v", 1}})));
  const fs::path kind = folder.path() / "presets/ulvo";
  fs::create_directories(kind / "Pad.json" / "inside");
  // "PAD" and "Pad" are one preset, as case is ignored, so PAD.json is replaced. Its new stem
  // "Pad" is taken by the folder, which moves the file on to number 2.
  ASSERT_EQ(save(preset("Pad", "ulvo", {{"v", 2}}))->filename(), "Pad 2.json");
  EXPECT_EQ(files_in(kind), (std::vector<std::string>{"Pad 2.json", "Pad.json"}));
  EXPECT_TRUE(fs::is_directory(kind / "Pad.json" / "inside"));
  ASSERT_EQ(names(list("ulvo")), (std::vector<std::string>{"Pad"}));
  EXPECT_EQ(list("ulvo")[0].params.at("v"), 2.0);
}

TEST(UserPresetStore, ResavingReplacesTheFileItWasReadFromWhateverItsName) {
  SettingsFolder folder;
  folder.write("presets/kavra/Old Name.json", R"({"name": "Lead?", "type": "kavra", "params": {}})");
  folder.write("presets/kavra/Other.json", R"({"name": "Other", "type": "kavra", "params": {}})");
  // The copy carries its source path, which leads the save back to "Old Name.json". The new file
  // is named after the preset, "Lead?" giving "Lead_", and the old one is removed.
  UserPreset p = *find("kavra", "lead?");
  p.params["v"] = 3;
  ASSERT_TRUE(save(p));
  EXPECT_EQ(files_in(folder.path() / "presets/kavra"),
            (std::vector<std::string>{"Lead_.json", "Other.json"}));
  EXPECT_EQ(find("kavra", "Lead?")->params.at("v"), 3.0);
}

TEST(UserPresetStore, NamesThatShareAFileStemEachKeepAFileOfTheirOwn) {
  SettingsFolder folder;
  const fs::path kind = folder.path() / "presets/eq";
  // All three names have the stem "Bass_Lead". The first takes it bare and later ones count up
  // from 2, so the names inside the files, not the file names, tell the presets apart.
  ASSERT_EQ(save(preset("Bass/Lead", "eq", {{"v", 1}}))->filename(), "Bass_Lead.json");
  ASSERT_EQ(save(preset("Bass:Lead", "eq", {{"v", 2}}))->filename(), "Bass_Lead 2.json");
  ASSERT_EQ(save(preset("Bass?Lead", "eq", {{"v", 3}}))->filename(), "Bass_Lead 3.json");
  // Saving one of them again replaces its own file and leaves the others alone.
  ASSERT_EQ(save(preset("Bass:Lead", "eq", {{"v", 4}}))->filename(), "Bass_Lead 2.json");
  ASSERT_EQ(save(preset("Bass/Lead", "eq", {{"v", 5}}))->filename(), "Bass_Lead.json");
  EXPECT_EQ(files_in(kind),
            (std::vector<std::string>{"Bass_Lead 2.json", "Bass_Lead 3.json", "Bass_Lead.json"}));
  EXPECT_EQ(find("eq", "Bass/Lead")->params.at("v"), 5.0);
  EXPECT_EQ(find("eq", "Bass:Lead")->params.at("v"), 4.0);
  EXPECT_EQ(find("eq", "Bass?Lead")->params.at("v"), 3.0);
}

TEST(UserPresetStore, RefusesWithPlainMessagesAndWritesNothingOutside) {
  SettingsFolder folder;
  // Blank names are refused here even though file_stem() would turn them into "preset".
  EXPECT_EQ(save(preset("  ", "ulvo")).error().message, "the preset needs a name");
  EXPECT_EQ(save(preset("\t\n", "ulvo")).error().message, "the preset needs a name");
  // JSON has no notation for infinity, so such a value could not be read back.
  EXPECT_EQ(save(preset("inf", "ulvo", {{"gain", INFINITY}})).error().message,
            "parameter 'gain' is not a finite number");
  // The refusals come before the type's folder is created.
  EXPECT_FALSE(folder.exists("presets/ulvo"));
  // A file where the kind folder should be.
  folder.write("presets/eq", "x");
  const auto blocked = save(preset("Pad", "eq"));
  ASSERT_FALSE(blocked);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the system's own error text open.
  EXPECT_EQ(
      blocked.error().message.rfind("could not create " + (folder.path() / "presets/eq").string() + ": ", 0),
      0u)
      << blocked.error().message;
  // Names that try to leave the folder stay inside it.
  for (const std::string name : {"../../escape", "/etc/passwd", "..", "a/../../b"}) {
    const auto saved = save(preset(name, "ulvo"));
    ASSERT_TRUE(saved) << name;
    EXPECT_EQ(saved->parent_path(), folder.path() / "presets/ulvo") << name;
  }
  EXPECT_EQ(files_in(folder.path()), (std::vector<std::string>{"presets"}));
  // Control characters and bytes that are not UTF-8 are kept in the name, replaced in the file name.
  const auto odd = save(preset(std::string("a\x01\xff", 3), "ulvo"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->filename(), "a__.json");
  // The stored name keeps the control character, but the byte FF was saved as U+FFFD, so the
  // lookup has to use that form.
  EXPECT_TRUE(find("ulvo", "a\x01\xef\xbf\xbd").has_value());
  // A name too long for a file name.
  const auto long_name = save(preset(std::string(10000, 'n'), "ulvo"));
  ASSERT_FALSE(long_name);
  EXPECT_NE(long_name.error().message.find("File name too long"), std::string::npos);
}

TEST(UserPresetStore, ReadOnlyFolderReportsTheFailureAndKeepsTheOldPreset) {
  // Permission bits do not stop the superuser, so the save below would succeed.
  if (!test::permissions_bind()) GTEST_SKIP() << "the superuser writes into read-only folders";
  SettingsFolder folder;
  ASSERT_TRUE(save(preset("Keep", "ulvo", {{"v", 1}})));
  const fs::path kind = folder.path() / "presets/ulvo";
  // Without write permission no file can be created or removed here, yet read and search
  // permission still let find() see the old preset.
  fs::permissions(kind, fs::perms::owner_read | fs::perms::owner_exec);
  const auto failed = save(preset("keep", "ulvo", {{"v", 2}}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message.rfind("could not write " + kind.string() + "/", 0), 0u);
  EXPECT_NE(failed.error().message.find("Permission denied"), std::string::npos);
  EXPECT_EQ(find("ulvo", "keep")->params.at("v"), 1.0);
}

TEST(UserPresetStore, AWriteThatRunsOutOfRoomIsReportedAndKeepsTheOldPreset) {
  SettingsFolder folder;
  ASSERT_TRUE(save(preset("Keep", "ulvo", {{"v", 1}})));
  const fs::path kind = folder.path() / "presets/ulvo";
  // A file size limit stands for a full disk (it binds the superuser too): writing past it fails.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With it ignored, the
  // write fails with EFBIG instead, "File too large".
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, so an unprivileged process may raise it again afterwards.
  small.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  UserPreset big = preset("keep", "ulvo", {{"v", 2}});
  big.about = std::string(4000, 'a');
  const auto failed = save(big);
  // Restored before any assertion, since a failing ASSERT returns at once and would leave the
  // limit on the whole process. The signal stays ignored until the limit is lifted.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(failed);
  // The data goes first to a temporary file in the preset's own folder, so Keep.json is untouched
  // when the write fails. The middle of the temporary name is left unchecked.
  EXPECT_EQ(failed.error().message.rfind("could not write " + (kind / ".saving-").string(), 0), 0u)
      << failed.error().message;
  EXPECT_TRUE(failed.error().message.ends_with(".tmp: File too large")) << failed.error().message;
  EXPECT_EQ(find("ulvo", "keep")->params.at("v"), 1.0);
  // The partly written temporary file has been removed as well.
  EXPECT_EQ(files_in(kind), (std::vector<std::string>{"Keep.json"}));
}

TEST(UserPresetStore, ConcurrentSavesOfOnePresetNeverShareATemporaryFile) {
  SettingsFolder folder;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Odd threads write "Shared" and even ones "SHARED": one preset under two file names, so savers
  // also compete to remove each other's files.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 25; ++i)
        if (!save(preset(t % 2 ? "Shared" : "SHARED", "ulvo", {{"writer", t}, {"round", i}}))) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // One whole preset is left, the last one saved, under the spelling of its save.
  const auto left = files_in(folder.path() / "presets/ulvo");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0] == "Shared.json" || left[0] == "SHARED.json") << left[0];
  const auto all = list("ulvo");
  ASSERT_EQ(all.size(), 1u);
  // Each thread saves its rounds in rising order, so whichever save comes last overall is also the
  // last of its thread, round 24.
  EXPECT_EQ(all[0].params.at("round"), 24.0);
}

}  // namespace
}  // namespace plenvor::fx_presets
