// The synthesizer's preset browser model: rows and their search text, sections, words, Recent
// order, suggested tags, counts, the filter key and the selection; the favourites reply and the
// recent-list file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "panels/fake_host.h"
#include "support/scratch_file.h"
#include "ulvo/browser/favourites.h"
#include "ulvo/browser/model.h"

namespace plenvor::panels::ulvo::browser {
namespace {

using dsp::ulvo::presets::Preset;
using fx_presets::UserPreset;

Preset factory(std::string name, std::string category, std::vector<std::string> tags, std::string about,
               dsp::ParamMap params = {}) {
  return Preset{std::move(name), std::move(category), std::move(about), std::move(tags), std::move(params)};
}

UserPreset user(std::string name, std::string category, std::vector<std::string> tags, std::string about) {
  UserPreset p;
  p.name = std::move(name);
  p.type = "ulvo";
  p.category = std::move(category);
  p.about = std::move(about);
  p.tags = std::move(tags);
  return p;
}

struct Fixture {
  std::vector<Preset> f = {
      factory("Deep Sub", "bass", {"subbass", "dark"}, "A round low end", {{"osc1_table", 12.9}}),
      factory("Glass Pad", "pad", {"pad", "dark", "wide"}, "Shimmering glass", {{"osc1_table", -3}}),
      factory("Pads Galore", "pad", {"pads", "pad"}, "Ämbient WASH"),
      factory("Shared", "lead", {"bright"}, "Factory one"),
  };
  std::vector<UserPreset> u = {user("My Bass", "", {"dark"}, ""), user("Shared", "bass", {}, "mine")};
  Browser b;
  Fixture() { b.build_from(f, u); }
  std::vector<std::string> shown() {
    b.refilter();
    std::vector<std::string> names;
    for (size_t i : b.shown) names.push_back(b.rows[i].name + (b.rows[i].user ? "*" : ""));
    return names;
  }
};

TEST(UlvoBrowserModel, RowsCarryTheirSearchTextTableAndCategory) {
  Fixture x;
  ASSERT_EQ(x.b.rows.size(), 6u);
  EXPECT_TRUE(x.b.built);
  EXPECT_EQ(x.b.rows[0].hay, "deep sub bass subbass dark a round low end");
  EXPECT_EQ(x.b.rows[0].table, 12u);
  EXPECT_EQ(x.b.rows[1].table, 0u);  // negative
  EXPECT_EQ(x.b.rows[2].hay, "pads galore pad pads pad ämbient wash");  // full Unicode lower case
  EXPECT_EQ(x.b.rows[4].hay, "my bass  dark  user");  // the raw empty category keeps its blanks
  EXPECT_EQ(x.b.rows[4].category, "user");
  EXPECT_TRUE(x.b.rows[4].user);
  EXPECT_EQ(x.b.rows[4].tags, "dark");
  EXPECT_EQ(table_of({{"osc1_table", std::nan("")}}), 0u);
}

TEST(UlvoBrowserModel, CategoriesInTheirFixedOrder) {
  ASSERT_EQ(std::size(CATEGORIES), 23u);
  EXPECT_EQ(CATEGORIES[0], "bass");
  EXPECT_EQ(CATEGORIES[10], "fx");
  EXPECT_EQ(CATEGORIES[12], "vocal");
  EXPECT_EQ(CATEGORIES[22], "synthwave");
  EXPECT_EQ((Cat{Cat::Factory, 3}).debug(), "Factory(3)");
  EXPECT_EQ((Cat{Cat::Recent}).debug(), "Recent");
}

TEST(UlvoBrowserModel, SectionsAndWords) {
  Fixture x;
  x.b.query = "  Bass \t DARK ";
  EXPECT_EQ(words_of(x.b.query), (std::vector<std::string>{"bass", "dark"}));
  EXPECT_EQ(x.shown(), (std::vector<std::string>{"Deep Sub", "My Bass*"}));  // subbass holds bass
  x.b.query = " \u3000 ";  // white space only, an ideographic space too
  EXPECT_EQ(x.shown().size(), 6u);
  x.b.query = "";
  x.b.cat = {Cat::User};
  EXPECT_EQ(x.shown(), (std::vector<std::string>{"My Bass*", "Shared*"}));
  x.b.cat = {Cat::Factory, 0};  // bass: never a user preset, even of that category
  EXPECT_EQ(x.shown(), (std::vector<std::string>{"Deep Sub"}));
  x.b.favs = {"Glass Pad", "Gone"};
  x.b.cat = {Cat::Fav};
  EXPECT_EQ(x.shown(), (std::vector<std::string>{"Glass Pad"}));
  EXPECT_EQ(x.b.count({Cat::Fav}), 2u);
  EXPECT_EQ(x.b.count({Cat::All}), 6u);
  EXPECT_EQ(x.b.count({Cat::User}), 2u);
  EXPECT_EQ(x.b.count({Cat::Factory, 5}), 2u);
  EXPECT_EQ(x.b.count({Cat::Factory, 0}), 1u);
  EXPECT_TRUE(x.b.is_fav("Glass Pad"));
  EXPECT_FALSE(x.b.is_fav("glass pad"));
}

TEST(UlvoBrowserModel, RecentKeepsItsOwnOrderAndFactoryRowsFirst) {
  Fixture x;
  x.b.recents = {"My Bass", "Nowhere", "Shared", "Deep Sub"};
  x.b.cat = {Cat::Recent};
  EXPECT_EQ(x.shown(), (std::vector<std::string>{"My Bass*", "Shared", "Deep Sub"}));
  x.b.query = "dark";
  EXPECT_EQ(x.shown(), (std::vector<std::string>{"My Bass*", "Deep Sub"}));
  // A recent name that exists only as a user preset shows that preset.
  Browser only_user;
  only_user.build_from({}, x.u);
  only_user.recents = {"Shared"};
  only_user.cat = {Cat::Recent};
  only_user.refilter();
  ASSERT_EQ(only_user.shown.size(), 1u);
  EXPECT_TRUE(only_user.rows[only_user.shown[0]].user);
}

TEST(UlvoBrowserModel, SuggestedTagsCountSortAndDropSearchedWords) {
  Fixture x;
  x.b.refilter();
  using Tags = std::vector<std::pair<std::string, size_t>>;
  EXPECT_EQ(x.b.tags_top, (Tags{{"dark", 3}, {"pad", 2}, {"bright", 1}, {"pads", 1}, {"subbass", 1}, {"wide", 1}}));
  x.b.query = "Dark";
  x.b.refilter();
  EXPECT_EQ(x.b.tags_top, (Tags{{"pad", 1}, {"subbass", 1}, {"wide", 1}}));
  Browser many;
  std::vector<Preset> list;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(100 + i);
    list.push_back(factory(n, "pad", {n}, ""));
  }
  many.build_from(list, {});
  many.refilter();
  EXPECT_EQ(many.tags_top.size(), 14u);
}

TEST(UlvoBrowserModel, KeyAndSelection) {
  Fixture x;
  x.b.refilter();
  x.b.selected = 9;
  x.b.cat = {Cat::All, 7};  // the index of a section that is not a category does not count
  x.b.refilter();
  EXPECT_EQ(x.b.selected, 9u);  // no recomputation, so nothing checked
  x.b.cat = {Cat::Factory, 5};
  x.b.refilter();  // pad: 2 rows
  EXPECT_FALSE(x.b.selected);
  x.b.selected = 1;
  x.b.cat = {Cat::Factory, 0};
  x.b.refilter();  // bass: 1 row
  EXPECT_FALSE(x.b.selected);
  x.b.cat = {Cat::All};
  x.b.refilter();
  x.b.query = "a";  // 6 rows keep matching: a selection below the length stays
  x.b.selected = 2;
  x.b.refilter();
  EXPECT_EQ(x.b.selected, 2u);
  x.b.rows.pop_back();  // a changed row count is part of the key
  x.b.selected = 5;
  x.b.refilter();
  EXPECT_FALSE(x.b.selected);
  x.b.build_from(x.f, x.u);
  EXPECT_FALSE(x.b.key);
  EXPECT_EQ(x.b.query, "a");  // build leaves the filter alone
}

TEST(UlvoBrowserFavourites, ReplyKeepsPresetIdsAndLaterStarClicks) {
  test::FakeHost host("ulvo");
  Browser b;
  fav_load(host, b);
  fav_load(host, b);
  ASSERT_EQ(host.requests.size(), 1u);  // asked once per browser
  EXPECT_EQ(host.requests[0].key, "ulvo_favs");
  EXPECT_EQ(host.requests[0].name, "sound_list");
  EXPECT_EQ(host.requests[0].args, (json::Value{{"favorite", true}, {"kind", "preset"}, {"limit", 2000}}));
  // A star clicked before the older list arrives stays as clicked.
  set_fav(host, b, "Clicked", true);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].name, "sound_favorite");
  EXPECT_EQ(host.commands[0].args, (json::Value{{"id", "preset:ulvo:Clicked"}, {"on", true}}));
  take_favs(b, json::Value{{"items", json::Value::array({json::Value{{"id", "preset:ulvo:Warm"}},
                                                         json::Value{{"id", "inst:kavra"}}, 7,
                                                         json::Value{{"id", "preset:ulvo:"}}})}});
  EXPECT_EQ(b.favs, (std::vector<std::string>{"Warm", "", "Clicked"}));
  EXPECT_FALSE(b.key);
  take_favs(b, Error{"no"});  // a failure changes nothing
  EXPECT_EQ(b.favs.size(), 3u);
  take_favs(b, json::Value::object());
  EXPECT_TRUE(b.favs.empty());
  set_fav(host, b, "A", true);
  set_fav(host, b, "A", true);
  EXPECT_EQ(b.favs, (std::vector<std::string>{"A"}));
  set_fav(host, b, "A", false);
  EXPECT_TRUE(b.favs.empty());
}

TEST(UlvoBrowserFavourites, RecentListSkipsTheFirstPresetAndInitAndKeepsThirty) {
  const std::string file = plenvor::test::scratch_folder() + "ulvo-recent.json";
  {
    std::ofstream out(file, std::ios::trunc);
    out << "[";
    for (int i = 0; i < 40; ++i) out << (i ? "," : "") << "\"R" << i << "\"";
    out << "]";
  }
  test::FakeHost host("ulvo");
  host.hook_answer = json::Value(file);
  Browser b;
  recent_track(host, b, "Opening");
  EXPECT_EQ(b.recents.size(), 40u);  // read whole
  EXPECT_EQ(b.last_tracked, "Opening");
  recent_track(host, b, "Init");
  EXPECT_EQ(b.recents.size(), 40u);
  recent_track(host, b, "R5");
  ASSERT_EQ(b.recents.size(), 30u);
  EXPECT_EQ(b.recents[0], "R5");
  EXPECT_EQ(b.recents[5], "R4");
  EXPECT_EQ(b.recents[6], "R6");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().substr(0, 16), "[\"R5\",\"R0\",\"R1\",");
  recent_track(host, b, "Init");
  recent_track(host, b, "R5");  // differs from the stored "Init": recorded again
  EXPECT_EQ(b.recents[0], "R5");
  EXPECT_EQ(b.recents[1], "R0");
  std::filesystem::remove(file);
}

TEST(UlvoBrowserFavourites, RecentFileIsBoundedReplacedWholeAndNeverAtAPathThatIsNotUtf8) {
  const std::string folder = plenvor::test::scratch_folder() + "recent-bounds/";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "ulvo-recent.json";
  // Too large (by one byte), not JSON, not all strings: the list read is empty.
  for (const std::string& text : {"[\"A\"]" + std::string(RECENT_FILE_LIMIT - 4, ' '), std::string("[\"A\","),
                                 std::string("[\"A\",1]")}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(read_recents(file)) << text.size();
    test::FakeHost host("ulvo");
    host.hook_answer = json::Value(file);
    Browser b;
    recent_track(host, b, "Opening");
    recent_track(host, b, "B");
    EXPECT_EQ(b.recents, (std::vector<std::string>{"B"}));
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "[\"A\"]" << std::string(RECENT_FILE_LIMIT - 5, ' ');
  EXPECT_EQ(read_recents(file), (std::vector<std::string>{"A"}));  // at the limit
  // Written through a temporary file beside it, which does not stay.
  ASSERT_TRUE(write_recents(file, {"X", "Y"}));
  EXPECT_EQ(read_recents(file), (std::vector<std::string>{"X", "Y"}));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u);
  // A path that is not UTF-8 is no path: nothing is read or written.
  test::FakeHost host("ulvo");
  host.hook_answer = json::Value(folder + "bad\xFF.json");
  EXPECT_FALSE(recent_path(host));
  Browser b;
  recent_track(host, b, "Opening");
  recent_track(host, b, "C");
  EXPECT_EQ(b.recents, (std::vector<std::string>{"C"}));
  EXPECT_FALSE(std::filesystem::exists(folder + "bad\xFF.json"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace plenvor::panels::ulvo::browser
