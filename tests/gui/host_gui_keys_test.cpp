// plenvor-host gui driving the wavetable synth by keys through a real X server: in the preset
// browser the arrows move the selection (also after a row was clicked, or the search field took
// the first), typing goes on into the search, Return loads the selected row and Escape closes the
// browser; Escape closes the wavetable picker; in an open drop-down list the arrows move, Return
// picks and Escape shuts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "dsp/ulvo/presets/presets.h"
#include "gui/host_shots.h"
#include "gui/ulvo_window.h"
#include "support/file_bytes.h"
#include "support/settings_folder.h"
#include "support/xvfb.h"
#include "ulvo/browser/model.h"
#include "ulvo/style/palette.h"

namespace plenvor::test {
namespace {

namespace fs = std::filesystem;
using shots::at;
using shots::distance;

constexpr int W = 1200, H = 700;
// The preset box in the header opens the browser; the library's selected section (All presets)
// then shows the accent bar at its left.
constexpr const char* OPEN = "move 200 28\nclick left\n";
const ImVec2 LIBRARY_BAR(16, 95);
// A row of the browser's list further down, and the status line, where the pointer hovers nothing.
constexpr const char* CLICK_A_ROW = "move 500 320\nclick left\n";
constexpr const char* AWAY = "move 600 690\n";

std::string keys(const std::string& name, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += "key " + name + "\n";
  return s;
}

struct KeysRun {
  Output out;
  std::string state;
  png::Picture shot;
};

KeysRun ulvo_keys(const SettingsFolder& settings, const std::string& name, const std::string& script) {
  const std::string file = shots::temp(name + ".txt"), state = shots::temp(name + ".state"),
                    picture = shots::temp(name + ".png");
  std::ofstream(file, std::ios::trunc) << script << AWAY;
  fs::remove(state);
  KeysRun r;
  r.out = run("PLENVOR_SETTINGS_DIR=" + settings.path().string() + " " + std::string(PLENVOR_HOST_EXE) + " gui " +
              bundle_path("ulvo") + " --size " + std::to_string(W) + "x" + std::to_string(H) + " --input " + file +
              " --state-out " + state + " --screenshot " + picture + " --print-param osc1_route 2>&1");
  EXPECT_EQ(r.out.status, 0) << r.out.out;
  r.state = read_bytes(state);
  auto p = png::read_rgba(picture);
  EXPECT_TRUE(p) << (p ? "" : p.error().message);
  if (p) r.shot = *p;
  return r;
}

// The preset the saved state names (its editor state is a JSON string inside the JSON).
std::string sounding_preset(const std::string& state) {
  const std::string mark = R"(\"preset\":\")";
  const size_t from = state.find(mark);
  if (from == std::string::npos) return "";
  const size_t start = from + mark.size(), end = state.find(R"(\")", start);
  return end == std::string::npos ? "" : state.substr(start, end - start);
}

bool browser_shown(const png::Picture& shot) {
  return distance(at(shot, static_cast<int>(LIBRARY_BAR.x), static_cast<int>(LIBRARY_BAR.y)),
                  panels::ulvo::style::ACCENT) <= 2;
}

// The browser's list as it opens: every preset, in the model's order.
panels::ulvo::browser::Browser all_presets() {
  panels::ulvo::browser::Browser b;
  b.build_from(dsp::ulvo::presets::all(), {});
  b.refilter();
  return b;
}

// The row `steps` presses of Down select: the browser opens on the sounding preset (a fresh
// instance's "Init") when the list shows it, else the first press selects the first row.
std::string row_after_downs(int steps) {
  const auto b = all_presets();
  size_t at = static_cast<size_t>(steps - 1);
  for (size_t i = 0; i < b.shown.size(); ++i)
    if (b.rows[b.shown[i]].name == "Init") at = i + static_cast<size_t>(steps);
  return at < b.shown.size() ? b.rows[b.shown[at]].name : "";
}

TEST(HostGuiKeys, BrowserArrowsSelectReturnLoadsAndEscapeClosesAfterARowClick) {
  PLENVOR_NEED_XVFB(server);
  SettingsFolder settings;
  const std::string third = row_after_downs(3);
  ASSERT_FALSE(third.empty());
  const KeysRun shown = ulvo_keys(settings, "keys-browser-open", std::string(OPEN) + keys("Down", 3) + keys("Return", 1));
  EXPECT_EQ(sounding_preset(shown.state), third) << "three Downs and Return";
  EXPECT_TRUE(browser_shown(shown.shot)) << "loading a preset keeps the browser open";
  // A click selects a row without loading it; Escape then still closes the browser.
  const KeysRun closed = ulvo_keys(settings, "keys-browser-closed",
                                   std::string(OPEN) + keys("Down", 3) + keys("Return", 1) + CLICK_A_ROW + keys("Escape", 1));
  EXPECT_EQ(sounding_preset(closed.state), third);
  EXPECT_FALSE(browser_shown(closed.shot)) << "the browser is still open after Escape";
}

TEST(HostGuiKeys, TypingAfterAnArrowStillSearches) {
  PLENVOR_NEED_XVFB(server);
  SettingsFolder settings;
  // A preset that its own name, searched for, shows alone, and that is not the first row.
  auto b = all_presets();
  std::string name;
  for (const auto& p : dsp::ulvo::presets::all()) {
    b.query = p.name;
    b.refilter();
    const bool ascii = std::all_of(p.name.begin(), p.name.end(), [](char c) { return c >= 32 && c < 127; });
    if (ascii && b.shown.size() == 1 && p.name != row_after_downs(1)) {
      name = p.name;
      break;
    }
  }
  ASSERT_FALSE(name.empty());
  // Down moves off the field's first keys; the name typed after it filters the list to one row,
  // which Down selects and Return loads.
  const KeysRun r = ulvo_keys(settings, "keys-search",
                              std::string(OPEN) + keys("Down", 1) + "text " + name + "\n" + keys("Down", 1) + keys("Return", 1));
  EXPECT_EQ(sounding_preset(r.state), name) << "the typed search did not reach the list";
}

TEST(HostGuiKeys, EscapeClosesTheWavetablePicker) {
  PLENVOR_NEED_XVFB(server);
  SettingsFolder settings;
  // Oscillator 1's table box in the SYNTH view opens the picker.
  const ImRect osc = ulvo_synth_grid(W, H).osc[0];
  const std::string open_picker = click_at(panels::ulvo::table_box_rect(osc).GetCenter());
  const KeysRun opened = ulvo_keys(settings, "keys-picker-open", open_picker);
  const KeysRun closed = ulvo_keys(settings, "keys-picker-escape", open_picker + keys("Escape", 1));
  const KeysRun never = ulvo_keys(settings, "keys-picker-none", "");
  ASSERT_TRUE(opened.shot.width == W && closed.shot.width == W && never.shot.width == W);
  // Pixels of the first oscillator's card that differ from the SYNTH view never left.
  const auto differing = [&](const png::Picture& p) {
    int n = 0;
    for (int y = static_cast<int>(osc.Min.y); y < static_cast<int>(osc.Max.y); ++y)
      for (int x = static_cast<int>(osc.Min.x); x < static_cast<int>(osc.Max.x); ++x)
        n += distance(at(p, x, y), at(never.shot, x, y)) > 24;
    return n;
  };
  const int area = static_cast<int>(osc.GetWidth() * osc.GetHeight());
  EXPECT_GT(differing(opened.shot), area / 10) << "the click opened the picker over the card";
  EXPECT_LT(differing(closed.shot), area / 50) << "Escape left the picker open";
}

TEST(HostGuiKeys, AnOpenListTakesArrowsReturnAndEscape) {
  PLENVOR_NEED_XVFB(server);
  SettingsFolder settings;
  // Oscillator 1's route list, right of its table box: filter1, filter2, both, direct.
  const ImRect osc = ulvo_synth_grid(W, H).osc[0];
  const ImRect box = panels::ulvo::table_box_rect(osc);
  const std::string open_list = click_at(ImVec2((box.Max.x + 6 + osc.Max.x - 10) / 2, box.GetCenter().y));
  const KeysRun picked = ulvo_keys(settings, "keys-list-pick", open_list + keys("Down", 1) + keys("Return", 1));
  EXPECT_EQ(shots::printed(picked.out, "osc1_route"), 1) << "Down and Return picked the entry after filter1";
  // Shut by Escape, the list takes no more keys.
  const KeysRun shut =
      ulvo_keys(settings, "keys-list-escape", open_list + keys("Escape", 1) + keys("Down", 1) + keys("Return", 1));
  EXPECT_EQ(shots::printed(shut.out, "osc1_route"), 0);
}

}  // namespace
}  // namespace plenvor::test
