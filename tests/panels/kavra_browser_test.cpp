// The analog synth's preset browser and favourites file: the file's lines, its whole-or-nothing
// writes, the rows and their filters, the user list kept between frames, and the commands the
// browser sends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "dsp/kavra/presets.h"
#include "fx_presets/store.h"
#include "harness/gui_session.h"
#include "kavra/browser_rows.h"
#include "kavra/favourites.h"
#include "kavra/sections.h"
#include "panels/fake_host.h"
#include "support/settings_folder.h"
#include "text/case.h"

namespace plenvor::panels::kavra {
namespace {

using test::FakeHost;
using Names = std::vector<std::string>;

TEST(KavraFavourites, LinesAreNamesWithoutCarriageReturnsOrBlanks) {
  // Both \r\n and \n end a line and the blank line is dropped, but spaces are kept: " Warm Pad" is
  // a different name from "Warm Pad".
  EXPECT_EQ(parse_favourites("Acid Bass\r\nWarm Pad\r\n\r\n Warm Pad\nLast"),
            (Names{"Acid Bass", "Warm Pad", " Warm Pad", "Last"}));
  EXPECT_EQ(parse_favourites(""), Names{});
  EXPECT_EQ(parse_favourites("A\nA\n"), (Names{"A", "A"}));
}

TEST(KavraFavourites, ReadOnceWrittenWithoutTrailingLineFeedAndBadTextReadsEmpty) {
  plenvor::test::SettingsFolder settings;
  KavraUi state;
  EXPECT_TRUE(sf_favs(state).empty());  // no file yet
  // sf_favs() gives the state's own list, so this push changes memory alone; the file follows at
  // sf_save_favs().
  sf_favs(state).push_back("Acid Bass");
  sf_save_favs(state);  // makes the presets folder
  const auto file = std::filesystem::path("presets") / "kavra-favourites.txt";
  EXPECT_EQ(settings.read(file), "Acid Bass");
  sf_favs(state).push_back("Warm Pad");
  sf_save_favs(state);
  EXPECT_EQ(settings.read(file), "Acid Bass\nWarm Pad");
  EXPECT_EQ(favourites_path(), settings.path() / file);

  settings.write(file, "One\r\nTwo\r\n");
  KavraUi other;
  EXPECT_EQ(sf_favs(other), (Names{"One", "Two"}));
  // The bytes FF and FE never occur in valid UTF-8. One bad line empties the whole result, so
  // "Good" is not kept either.
  settings.write(file, "Good\n\xFF\xFE bad\n");
  KavraUi bad;
  EXPECT_TRUE(sf_favs(bad).empty());
  // A save before the first read would otherwise replace the file with an empty list.
  KavraUi unread;
  sf_save_favs(unread);  // never read: nothing written
  EXPECT_EQ(settings.read(file), "Good\n\xFF\xFE bad\n");
  settings.write(file, std::string(5 << 20, 'x'));  // far beyond any list of names: not read
  KavraUi huge;
  EXPECT_TRUE(sf_favs(huge).empty());
}

TEST(KavraFavourites, AWriterKilledBeforeTheRenameLeavesTheOldFileWhole) {
  plenvor::test::SettingsFolder settings;
  const auto file = settings.path() / "kavra-favourites.txt";
  ASSERT_TRUE(write_favourites(file, Names{"Old One", "Old Two"}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // About 265,000 bytes: 5000 names of 52 characters joined by line feeds. The callback runs
    // between the writing of the temporary file and the rename, and SIGKILL cannot be caught, so
    // no cleanup follows.
    const Names many(5000, "A rather long preset name to make the new file large");
    (void)write_favourites(file, many, [] { ::kill(::getpid(), SIGKILL); });
    // Reached only if the callback did not kill the child. _exit() skips the exit handlers copied
    // from the parent, and this normal exit then fails the WIFSIGNALED check.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(settings.read("kavra-favourites.txt"), "Old One\nOld Two");
  bool left_temp = false;
  // The prefix ends in a hyphen, so kavra-favourites.txt itself does not count as a leftover.
  for (const auto& e : std::filesystem::directory_iterator(settings.path()))
    left_temp |= e.path().filename().string().starts_with("kavra-favourites-");
  EXPECT_TRUE(left_temp) << "the writer was killed after its temporary file was written";
}

// The tags are moved into the preset before the views are taken, because the views point into
// p->tags. The row shares ownership of the preset, which keeps them valid after the return.
UserRow user_row(std::string name, std::string about, std::vector<std::string> tags) {
  auto p = std::make_shared<fx_presets::UserPreset>();
  p->name = std::move(name), p->about = std::move(about), p->tags = std::move(tags), p->type = "kavra";
  return UserRow{p, std::vector<std::string_view>(p->tags.begin(), p->tags.end())};
}

TEST(KavraBrowserRows, SearchWordsTagsAndFavourites) {
  const auto factory = dsp::kavra::presets::all();
  ASSERT_FALSE(factory.empty());
  const std::vector<UserRow> user = {user_row("Warmth", "a soft pad", {"pad", "warm"}),
                                     user_row(std::string(factory[0].name), "", {})};
  const auto names = [](const std::vector<Row>& rows) {
    Names n;
    for (const Row& r : rows) n.emplace_back(r.name);
    return n;
  };
  const std::vector<Row> all = browser_rows(user, {});
  ASSERT_EQ(all.size(), factory.size() + 2);
  EXPECT_TRUE(all[0].user && all[1].user && !all[2].user);
  EXPECT_EQ(all[1].name, all[2].name);  // the same name twice, the user row first
  // Words combine with AND and match inside words.
  const std::vector<Row> padded = browser_rows(user, {"PAD warm"});
  ASSERT_FALSE(padded.empty());
  EXPECT_EQ(padded[0].name, "Warmth");
  // Rebuilds the text a row can be found by: name, about, tags and, for factory rows alone, the
  // category. Both words must occur in it, though not necessarily in the same field.
  for (const Row& r : padded) {
    std::string text(r.name);
    for (std::string_view part : {r.about, r.user ? std::string_view() : r.category}) text.append(" ").append(part);
    for (std::string_view t : r.tags) text.append(" ").append(t);
    EXPECT_NE(text::to_lower(text).find("pad"), std::string::npos) << r.name;
    EXPECT_NE(text::to_lower(text).find("warm"), std::string::npos) << r.name;
  }
  EXPECT_EQ(names(browser_rows(user, {"warmth"}))[0], "Warmth");
  // "user" finds no user preset by its category.
  for (const Row& r : browser_rows(user, {"user"})) EXPECT_FALSE(r.user) << r.name;
  // A tag keeps only rows carrying it exactly.
  const std::optional<std::string> tag = "warm";
  for (const Row& r : browser_rows(user, {"", &tag})) EXPECT_NE(std::find(r.tags.begin(), r.tags.end(), "warm"), r.tags.end());
  // Only favourites with none: nothing, so every count is 0.
  const Names none;
  EXPECT_TRUE(browser_rows(user, {"", nullptr, &none, true}).empty());
  const Names favs = {"Warmth"};
  EXPECT_EQ(names(browser_rows(user, {"", nullptr, &favs, true})), favs);
}

TEST(KavraBrowserRows, CategoriesAndTagCounts) {
  const Row pad{"P", "", "pad", {}, false}, mine{"M", "", "user", {}, true};
  const Names favs = {"M"};
  // Index 0 takes a row that is no favourite, 1 asks the favourites list, 2 takes a user row and 7
  // is the category "pad".
  EXPECT_TRUE(in_category(pad, 0, favs));
  EXPECT_FALSE(in_category(pad, 1, favs));
  EXPECT_TRUE(in_category(mine, 1, favs));
  EXPECT_TRUE(in_category(mine, 2, favs));
  EXPECT_TRUE(in_category(pad, 7, favs));
  EXPECT_FALSE(in_category(pad, 99, favs));  // past the end counts as the last, "modern"
  const std::string_view t1[] = {"dark", "wide"}, t2[] = {"wide", "acid"}, t3[] = {"acid"};
  const std::vector<Row> rows = {{"a", "", "x", t1, false}, {"b", "", "x", t2, false}, {"c", "", "x", t3, false}};
  // Larger counts come first and ties go by name: acid (b, c) and wide (a, b) both have 2, so acid
  // leads although wide is met first.
  const auto counts = tag_counts(rows);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0], (std::pair<std::string_view, size_t>{"acid", 2}));
  EXPECT_EQ(counts[1], (std::pair<std::string_view, size_t>{"wide", 2}));
  EXPECT_EQ(counts[2], (std::pair<std::string_view, size_t>{"dark", 1}));
}

TEST(KavraBrowserRows, UserPresetsListedOnOpeningAndWhenTheFolderChanges) {
  plenvor::test::SettingsFolder settings;
  const auto folder = fx_presets::dir("kavra");
  std::filesystem::create_directories(folder);
  UserList list;
  refresh_user_list(list, folder, true, 0);
  EXPECT_EQ(list.listings, 1u);
  // More than half a second passes between the later calls, so the folder is looked at again, but
  // it is unchanged and not listed.
  for (double t : {0.1, 0.7, 1.4, 2.0}) refresh_user_list(list, folder, false, t);
  EXPECT_EQ(list.listings, 1u) << "listed again while nothing changed";
  fx_presets::UserPreset p;
  p.name = "Mine", p.type = "kavra";
  p.params = dsp::kavra::presets::all()[0].params;
  ASSERT_TRUE(fx_presets::save(p));
  // Pushes the folder's time on by 2 s, so the change shows even where time stamps are too coarse
  // to tell the save from the first listing.
  std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) + std::chrono::seconds(2));
  // The last look was at 2.0, so 2.1 is too early; by 2.7 the half second is over and the new time
  // is seen.
  refresh_user_list(list, folder, false, 2.1);
  EXPECT_EQ(list.listings, 1u) << "looked again within half a second";
  refresh_user_list(list, folder, false, 2.7);
  EXPECT_EQ(list.listings, 2u);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.rows[0].preset->name, "Mine");
  refresh_user_list(list, folder, true, 2.8);
  EXPECT_EQ(list.listings, 3u);
}

// The browser drawn over 1260 x 700 with the first factory preset loaded.
struct Browser {
  FakeHost host{"kavra"};
  KavraUi state;
  void operator()(ui::Ui& ui) {
    kavra_browser(host, ui, ImRect(0, 0, 1260, 700), "plugin", state, dsp::kavra::presets::all()[0].name);
  }
};

TEST(KavraBrowser, CardLoadsAndAuditionsStarWritesTheFileSaveSendsTheTrimmedName) {
  plenvor::test::SettingsFolder settings;
  Browser b;
  b.state.browser_open = true;
  harness::Session session({1260, 700});
  session.frame(std::ref(b));
  EXPECT_EQ(b.state.auto_audition, 1);
  // The first card: list area from (10 + 162, 28 + 28); four columns of (1078 - 6) / 4.
  const ImVec2 first(172 + 60, 56 + 30);
  session.click(first);
  session.settle(std::ref(b));
  // One click gives two commands because auto_audition is 1; the load goes first, so the audition
  // follows the new preset.
  ASSERT_EQ(b.host.commands.size(), 2u);
  EXPECT_EQ(b.host.commands[0].name, "kavra_patch");
  EXPECT_EQ(b.host.commands[0].args["preset"].get<std::string>(), dsp::kavra::presets::all()[0].name);
  EXPECT_EQ(b.host.commands[0].args["from"].get<std::string>(), "panel");
  EXPECT_EQ(b.host.commands[1].name, "kavra_audition");
  // Its star: a favourite in the file, and no load.
  const float card_right = 172 + (1078 - 6) / 4.0f - 6;
  // The card spans x 172 to 434 and the star is at (420, 69), inside it, so the star must keep the
  // click from the card.
  session.click(ImVec2(card_right - 14, 56 + 13));
  session.settle(std::ref(b));
  EXPECT_EQ(b.host.commands.size(), 2u);
  EXPECT_EQ(settings.read("presets/kavra-favourites.txt"), std::string(dsp::kavra::presets::all()[0].name));
  // SAVE with a padded name.
  b.state.save_text = "  My Bass  ";
  session.click(ImVec2(1260 - 317, 14));
  session.settle(std::ref(b));
  ASSERT_EQ(b.host.commands.size(), 3u);
  EXPECT_EQ(b.host.commands[2].name, "kavra_preset_save");
  EXPECT_EQ(b.host.commands[2].args["name"].get<std::string>(), "My Bass");
  EXPECT_EQ(b.state.save_text, "");
  EXPECT_EQ(CATEGORIES[b.state.browser_cat], "user") << "shown where it was saved";
  // A blank name sends nothing.
  b.state.save_text = "   ";
  session.click(ImVec2(1260 - 317, 14));
  session.settle(std::ref(b));
  EXPECT_EQ(b.host.commands.size(), 3u);
}

}  // namespace
}  // namespace plenvor::panels::kavra
