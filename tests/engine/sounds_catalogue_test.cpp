// The sounds catalogue in a settings folder of the test's own: marking order, id rewriting, the
// file it keeps, and files it must not write over.
#include <gtest/gtest.h>

#include "json/parse.h"
#include "sounds/catalogue.h"
#include "support/settings_folder.h"

namespace plenvor::sounds {
namespace {

using test::SettingsFolder;

// A settings folder and a catalogue as at the start of a process.
struct Catalogue : ::testing::Test {
  // Built before the constructor body and destroyed after the destructor body, so both
  // reset_prefs() calls run while the folder exists.
  SettingsFolder folder;
  // The catalogue's state lives outside this fixture, so it is reset on both sides of a test to
  // keep marks from reaching the next one.
  Catalogue() { reset_prefs(); }
  ~Catalogue() override { reset_prefs(); }

  answer::CommandAnswer run(std::string_view name, const json::Value& args = json::Value::object()) {
    return plugin_command(name, args);
  }
  // For commands expected to succeed. An error message fails the test but returns null, so the
  // test runs on; NotMine also gives null, with no failure of its own.
  json::Value value(std::string_view name, const json::Value& args = json::Value::object()) {
    auto a = run(name, args);
    if (const auto* m = std::get_if<std::string>(&a)) ADD_FAILURE() << *m;
    const auto* v = std::get_if<json::Value>(&a);
    return v ? *v : json::Value();
  }
  std::vector<std::string> listed() {
    std::vector<std::string> ids;
    // Named because the loop below refers into it; a temporary reply could be gone before the
    // first item is read.
    const json::Value reply = value("sound_list");
    for (const auto& item : reply["items"]) ids.push_back(item["id"].get<std::string>());
    return ids;
  }
  // Dereferences the parse result unchecked, so call it only once a valid sounds.json has been
  // written.
  json::Value file() { return *json::parse(folder.read("sounds.json")); }
};

using Ids = std::vector<std::string>;

TEST_F(Catalogue, MarksInOrderAndKeepsTheFile) {
  EXPECT_EQ(value("sound_favorite", {{"id", "preset:ulvo:Sub Sine"}}),
            (json::Value{{"id", "preset:ulvo:Sub Sine"}, {"favorite", true}}));
  EXPECT_EQ(value("sound_list"), json::Value::parse(R"({"items": [{"id": "preset:ulvo:Sub Sine"}]})"));
  value("sound_favorite", {{"id", "A"}});
  value("sound_favorite", {{"id", "B"}});
  value("sound_favorite", {{"id", "A"}});  // a re-marked sound moves to the end
  EXPECT_EQ(listed(), (Ids{"preset:ulvo:Sub Sine", "B", "A"}));
  EXPECT_EQ(value("sound_favorite", {{"id", "A"}, {"on", false}}),
            (json::Value{{"id", "A"}, {"favorite", false}}));
  value("sound_favorite", {{"id", "C"}, {"on", "no"}});  // not a boolean: counts as on
  EXPECT_EQ(listed(), (Ids{"preset:ulvo:Sub Sine", "B", "C"}));
  // Compared as text, which also fixes the two-space indent, the key order and the missing final
  // newline.
  EXPECT_EQ(folder.read("sounds.json"),
            "{\n  \"favorites\": [\n    \"preset:ulvo:Sub Sine\",\n    \"B\",\n    \"C\"\n  ],\n  "
            "\"folders\": []\n}");
  // Unmarking what is not marked changes nothing but still writes the file.
  std::filesystem::remove(folder.path() / "sounds.json");
  value("sound_favorite", {{"id", "Z"}, {"on", false}});
  // The file was removed above, so these three marks can only have come from memory.
  EXPECT_EQ(file()["favorites"], json::Value::parse(R"(["preset:ulvo:Sub Sine", "B", "C"])"));
  // The list ignores its arguments.
  EXPECT_EQ(value("sound_list", {{"favorite", true}, {"kind", "ulvo"}, {"limit", 5}})["items"].size(), 3u);
}

TEST_F(Catalogue, AnswersOnlyItsCommandsAndWantsAnId) {
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(run("sound_preview")));
  EXPECT_TRUE(std::holds_alternative<answer::NotMine>(run("Sound_List")));
  // An id of the wrong type, no id at all, and arguments that are not an object all get the same
  // message.
  for (const json::Value& args : {json::Value{{"id", 5}}, json::Value::object(), json::Value("id")})
    EXPECT_EQ(std::get<std::string>(run("sound_favorite", args)), "missing 'id'") << args.dump();
  EXPECT_FALSE(folder.exists("sounds.json"));
}

TEST_F(Catalogue, RewritesOldIdsAsTheyEnter) {
  // Written before the first command, which is when the test needs the catalogue to read it. The
  // number 3 is dropped and the old id is rewritten.
  folder.write("sounds.json", R"({"favorites": ["preset:sunfell:Hearth Organ", 3, "b"], "other": 1})");
  EXPECT_EQ(listed(), (Ids{"preset:kavra:Hearth Organ", "b"}));
  // The reply carries the rewritten id, not the one sent.
  EXPECT_EQ(value("sound_favorite", {{"id", "inst:sunfell"}})["id"], "inst:kavra");
  // Saving keeps only the two known lists: "other" is gone and an empty "folders" appears.
  EXPECT_EQ(file(), json::Value::parse(
                        R"({"favorites": ["preset:kavra:Hearth Organ", "b", "inst:kavra"], "folders": []})"));
}

TEST_F(Catalogue, KeepsFoldersAsRead) {
  // A "favorites" of the wrong type counts as empty and does not stop the load. In "folders" only
  // strings survive, and "~" stays unexpanded.
  folder.write("sounds.json", R"({"favorites": "not a list", "folders": ["/a", 1, "~/b"]})");
  value("sound_favorite", {{"id", "x"}});
  EXPECT_EQ(file(), json::Value::parse(R"({"favorites": ["x"], "folders": ["/a", "~/b"]})"));
}

TEST_F(Catalogue, NeverWritesOverAFileItCouldNotLoad) {
  // Cut short, not JSON, and JSON whose top level is no object. The last is well formed, so its
  // size of over 9 MiB is what sets it apart.
  const std::string broken[] = {"{\"favorites\": [\"a\"", "not json", "[\"a\"]",
                                "{\"favorites\": [\"" + std::string(9 * 1024 * 1024, 'x') + "\"]}"};
  for (const std::string& text : broken) {
    // Each text must be met as at a process start, not with the state left by the round before.
    reset_prefs();
    folder.write("sounds.json", text);
    const auto answer = run("sound_favorite", {{"id", "new"}});
    ASSERT_TRUE(std::holds_alternative<std::string>(answer));
    EXPECT_NE(std::get<std::string>(answer).find("favourites are not saved until it is mended or removed"),
              std::string::npos);
    EXPECT_EQ(folder.read("sounds.json"), text);
    // The refused mark is not kept in memory either.
    EXPECT_TRUE(listed().empty());
  }
  // Mended: the next mark takes the file up and adds to it.
  folder.write("sounds.json", R"({"favorites": ["a"]})");
  // No reset_prefs() comes before this, so the catalogue itself must try the file again after a
  // failed load.
  value("sound_favorite", {{"id", "new"}});
  EXPECT_EQ(listed(), (Ids{"a", "new"}));
}

TEST_F(Catalogue, AFailedWriteIsReportedAndChangesNothing) {
  // Called while "blocked" does not exist yet; the next line makes it a plain file, so no
  // sounds.json can be created beneath it and the save fails.
  load_prefs(folder.path() / "blocked" / "sounds.json");
  folder.write("blocked", "a file where the folder should be");
  const auto answer = run("sound_favorite", {{"id", "a"}});
  ASSERT_TRUE(std::holds_alternative<std::string>(answer));
  // rfind from position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(std::get<std::string>(answer).rfind("could not save favourites to ", 0), 0u);
  EXPECT_TRUE(listed().empty());
}

}  // namespace
}  // namespace plenvor::sounds
