// The synthesizer's PRESETS view: opening on the loaded preset, the keys, search and tags, stars
// and double clicks on rows, audition one at a time, the save form; and the wavetable picker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>


#include "dsp/ulvo/presets/presets.h"
#include "harness/gui_session.h"
#include "panels/fake_host.h"
#include "support/scratch_file.h"
#include "ulvo/browser/picker.h"
#include "ulvo/browser/view.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo {
namespace {

using test::FakeHost;

// An empty settings folder of this process, so that no user preset of the machine shows up.
struct Settings {
  Settings() {
    const std::string dir = plenvor::test::scratch_folder() + "ulvo-view-settings";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("PLENVOR_SETTINGS_DIR", dir.c_str(), 1);
  }
  ~Settings() { unsetenv("PLENVOR_SETTINGS_DIR"); }
};

struct View {
  Settings settings;
  FakeHost host{"ulvo"};
  UlvoState state;
  model::Plugin snapshot;
  Live live;
  ImRect rect{0, 0, 1200, 600};
  bool compact = false;
  View() { state.view = PRESETS; }
  void operator()(ui::Ui& ui) {
    const ViewArgs v{host, ui, state, rect, "plugin", snapshot, live};
    if (state.picker_open)
      ulvo_picker(v, state.picker_osc);
    else if (state.view == PRESETS)
      ulvo_browser(v, compact);
  }
  std::vector<FakeHost::Request> named(std::string_view name) const {
    std::vector<FakeHost::Request> out;
    for (const auto& c : host.commands)
      if (c.name == name) out.push_back(c);
    return out;
  }
};

// At 1200 x 600: the list starts at y 68 (under the tag chips) with rows 44 apart from x 214; the
// detail card's inner rectangle is 880..1190 x 28..592.
ImVec2 row_at(size_t i, float scroll = 0) { return ImVec2(500, 68 + 44 * static_cast<float>(i) + 20 - scroll); }
ImVec2 star_of(size_t i, float scroll = 0) { return ImVec2(230, 68 + 44 * static_cast<float>(i) + 20.5f - scroll); }
const ImVec2 LOAD(950, 502), AUDITION(1100, 502), SAVE_FIELD(990, 561), SAVE(1155, 561);

// A click after the pointer has rested on the spot for a frame, as a hand's does: the search field
// holds the keyboard from the opening on, and a press in the frame the pointer arrives goes to it.
void click(harness::Session& s, View& v, ImVec2 at) {
  s.move(at);
  s.settle(std::ref(v));
  s.click(at);
  s.settle(std::ref(v));
}

TEST(UlvoBrowserView, OpeningSelectsAndScrollsToTheLoadedPreset) {
  const auto list = dsp::ulvo::presets::all();
  ASSERT_GT(list.size(), 12u);
  for (const auto& [pos, scroll] : {std::pair<size_t, float>{10, 320}, {2, 0}}) {
    harness::Session s(ImVec2(1200, 600));
    View v;
    v.state.derived.preset = list[pos].name;
    s.frame(std::ref(v));
    EXPECT_EQ(v.state.browser.selected, pos);
    EXPECT_EQ(v.state.browser.scroll, scroll);
    ASSERT_EQ(v.host.requests.size(), 1u);  // the favourites, asked once
    EXPECT_EQ(v.host.requests[0].key, "ulvo_favs");
  }
  harness::Session s(ImVec2(1200, 600));
  View v;
  v.state.derived.preset = "Init";
  s.frame(std::ref(v));
  EXPECT_FALSE(v.state.browser.selected);
}

TEST(UlvoBrowserView, KeysStepTheSelectionEnterLoadsAndEscapeCloses) {
  harness::Session s(ImVec2(1200, 600));
  View v;
  v.state.prev_view = MOD;
  s.frame(std::ref(v));
  const size_t n = v.state.browser.shown.size();
  s.tap(ui::Key::Down);
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.browser.selected, 0u);
  for (int i = 0; i < 3; ++i) s.tap(ui::Key::Down);
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.browser.selected, 3u);
  s.tap(ui::Key::PageUp);
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.browser.selected, 0u);
  for (size_t i = 0; i < n / 10 + 2; ++i) s.tap(ui::Key::PageDown);
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.browser.selected, n - 1);
  EXPECT_GT(v.state.browser.scroll, 0);  // the last row scrolled into view
  s.tap(ui::Key::Enter);
  s.settle(std::ref(v));
  const auto loads = v.named("synth_patch");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].args, (json::Value{{"preset", v.state.browser.rows[v.state.browser.shown[n - 1]].name}, {"track", "plugin"}}));
  EXPECT_EQ(v.state.browser.query, "");  // the keys did not reach the search field
  s.tap(ui::Key::Escape);
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.view, MOD);
  EXPECT_FALSE(v.state.browser.built);
}

TEST(UlvoBrowserView, TypingResetsTheListAndEnterWithoutSelectionLoadsNothing) {
  harness::Session s(ImVec2(1200, 600));
  View v;
  v.state.derived.preset = dsp::ulvo::presets::all()[10].name;
  s.click(ImVec2(1000, 12));  // a click on the card's title focuses the window, as opening the view does
  s.settle(std::ref(v));
  v.state.browser.built = false;  // opened again: the search field takes the keys
  s.frame(std::ref(v));
  s.frame(std::ref(v));  // the focus asked for lands on the next frame
  ASSERT_GT(v.state.browser.scroll, 0);
  s.type("pad");
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.browser.query, "pad");
  EXPECT_EQ(v.state.browser.scroll, 0);
  EXPECT_FALSE(v.state.browser.selected);
  ASSERT_FALSE(v.state.browser.shown.empty());
  for (size_t i : v.state.browser.shown) EXPECT_NE(v.state.browser.rows[i].hay.find("pad"), std::string::npos);
  s.tap(ui::Key::Enter);
  s.settle(std::ref(v));
  EXPECT_TRUE(v.named("synth_patch").empty());
  // A suggested tag goes after the word with one blank.
  ASSERT_FALSE(v.state.browser.tags_top.empty());
  const std::string tag = v.state.browser.tags_top[0].first;
  s.click(ImVec2(225, 50));
  s.settle(std::ref(v));
  EXPECT_EQ(v.state.browser.query, "pad " + tag);
}

TEST(UlvoBrowserView, StarClicksOnlyMarkAndDoubleClicksLoad) {
  harness::Session s(ImVec2(1200, 600));
  View v;
  s.frame(std::ref(v));
  const std::string first = v.state.browser.rows[v.state.browser.shown[0]].name;
  click(s, v, star_of(0));
  EXPECT_TRUE(v.state.browser.is_fav(first));
  EXPECT_FALSE(v.state.browser.selected);  // the row's click of that frame is ignored
  ASSERT_EQ(v.named("sound_favorite").size(), 1u);
  EXPECT_EQ(v.named("sound_favorite")[0].args, (json::Value{{"id", "preset:ulvo:" + first}, {"on", true}}));
  click(s, v, row_at(1));
  EXPECT_EQ(v.state.browser.selected, 1u);
  EXPECT_TRUE(v.named("synth_patch").empty());
  s.click(row_at(1));
  s.click(row_at(1));
  s.settle(std::ref(v));
  ASSERT_EQ(v.named("synth_patch").size(), 1u);
  EXPECT_EQ(v.named("synth_patch")[0].args["preset"], v.state.browser.rows[v.state.browser.shown[1]].name);
}

TEST(UlvoBrowserView, AuditionsOneAtATimeAndLoadStopsThePreview) {
  harness::Session s(ImVec2(1200, 600));
  View v;
  s.frame(std::ref(v));
  click(s, v, row_at(0));
  EXPECT_TRUE(v.host.requests.size() == 1u);  // selecting with AUDITION on plays nothing here
  click(s, v, AUDITION);
  s.click(row_at(1));
  click(s, v, AUDITION);
  ASSERT_EQ(v.host.requests.size(), 2u);
  const auto& rows = v.state.browser.rows;
  const auto& shown = v.state.browser.shown;
  EXPECT_EQ(v.host.requests[1].name, "sound_preview");
  EXPECT_EQ(v.host.requests[1].args, (json::Value{{"id", "preset:ulvo:" + rows[shown[0]].name}, {"level_db", -8}}));
  v.state.browser.audition_busy = false;  // the reply came (the panel root takes it)
  s.frame(std::ref(v));
  ASSERT_EQ(v.host.requests.size(), 3u);
  EXPECT_EQ(v.host.requests[2].args["id"], "preset:ulvo:" + rows[shown[1]].name);
  click(s, v, LOAD);
  ASSERT_GE(v.host.commands.size(), 2u);
  EXPECT_EQ(v.host.commands[0].name, "sound_preview_stop");
  EXPECT_EQ(v.host.commands[1].name, "synth_patch");
  EXPECT_EQ(v.host.commands[1].args["preset"], rows[shown[1]].name);
}

TEST(UlvoBrowserView, SaveFormSendsTheTrimmedNameAndIgnoresBlanks) {
  for (const std::string& typed : {std::string("  My Pad "), std::string("   ")}) {
    harness::Session s(ImVec2(1200, 600));
    View v;
    s.frame(std::ref(v));
    click(s, v, SAVE_FIELD);
    s.type(typed);
    s.settle(std::ref(v));
    EXPECT_EQ(v.state.save_name, typed);
    click(s, v, SAVE);
    const auto saves = v.named("synth_preset_save");
    if (typed == "   ") {
      EXPECT_TRUE(saves.empty());
      EXPECT_EQ(v.state.browser.cat, browser::Cat{});
      continue;
    }
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].args, (json::Value{{"name", "My Pad"}, {"track", "plugin"}}));
    EXPECT_EQ(v.state.save_name, "");
    EXPECT_EQ(v.state.browser.cat, (browser::Cat{browser::Cat::User, 0}));
  }
}

TEST(UlvoPicker, ColumnsFamiliesAndPicksThatCloseOnADoubleClickOrEscape) {
  EXPECT_EQ(browser::picker_columns(1000 - 312), 4u);
  EXPECT_EQ(browser::picker_columns(600), 4u);
  EXPECT_EQ(browser::picker_columns(300), 3u);
  EXPECT_EQ(browser::picker_columns(5000), 13u);
  size_t counted = 0;
  for (std::string_view family : browser::TABLE_FAMILIES)
    for (size_t i = 0; i < 163; ++i) counted += browser::table_family(i) == family;
  EXPECT_EQ(counted, 163u);  // every table in exactly one of the 13 families
  EXPECT_EQ(browser::table_family(160), "user");
  std::vector<size_t> analog;
  for (size_t i = 0; i < 163; ++i)
    if (browser::table_family(i) == "analog") analog.push_back(i);
  ASSERT_GE(analog.size(), 2u);

  for (const size_t osc : {0u, 1u}) {
    harness::Session s(ImVec2(1200, 600));
    View v;
    v.state.picker_open = true;
    v.state.picker_osc = osc;
    s.frame(std::ref(v));
    // Inner 10..1190: W = 868, 5 columns of 172; "analog" heads the first, its tables below it.
    const std::string n = std::to_string(osc + 1);
    click(s, v, ImVec2(60, 28 + 18 + 18 + 8));  // the second entry of "analog"
    const double picked = static_cast<double>(analog[1]);
    ASSERT_EQ(v.host.sends.size(), 1u);
    EXPECT_EQ(v.host.sends[0], (std::vector<host::NamedValue>{{"osc" + n + "_on", 1.0}, {"osc" + n + "_table", picked}}));
    EXPECT_EQ(v.host.model("osc" + n + "_table"), picked);  // read back
    EXPECT_TRUE(v.state.picker_open);
    if (osc == 0) {
      s.click(ImVec2(60, 28 + 18 + 18 + 8));  // a double click picks and closes
      s.settle(std::ref(v));
      EXPECT_FALSE(v.state.picker_open);
      continue;
    }
    s.tap(ui::Key::Escape);
    s.settle(std::ref(v));
    EXPECT_FALSE(v.state.picker_open);
  }
}

}  // namespace
}  // namespace plenvor::panels::ulvo
