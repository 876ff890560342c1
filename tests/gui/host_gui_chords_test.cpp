// plenvor-host gui with the chord instrument: scripted clicks under a virtual X server on its
// pads, its chord-set browser and its progressions list, read back through the notes the plug-in
// sends, its saved state and screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/lindell/mod.h"
#include "dsp/registry.h"
#include "gui/host_shots.h"
#include "json/parse.h"
#include "lindell/derive.h"
#include "lindell/library.h"
#include "lindell/lindell_panel.h"
#include "lindell/views.h"
#include "lindell/voicing.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"

namespace plenvor::test {
namespace {

namespace lp = panels::lindell;
namespace library = plenvor::lindell::library;

// The editor's default 1280 x 800 at scale 1; its panel is the window less the 22-point footer.
const ImRect PANEL(0, 0, 1280, 778);

std::string temp(const std::string& name) { return scratch_folder() + "plenvor-chords-gui-" + name; }

std::string point(ImVec2 p) {
  return std::to_string(static_cast<int>(std::floor(p.x))) + " " + std::to_string(static_cast<int>(std::floor(p.y)));
}
// Held long enough for the audio thread to play the chord.
std::string hold(ImVec2 p) { return "move " + point(p) + "\nwait 0.1\npress left\nwait 0.4\nrelease left\nwait 0.3\n"; }
std::string click(ImVec2 p) { return "move " + point(p) + "\nwait 0.1\npress left\nrelease left\nwait 0.3\n"; }

Output gui(const std::string& script, const std::string& options) {
  const std::string file = temp("script.txt");
  std::ofstream(file, std::ios::trunc) << script;
  return run(std::string(PLENVOR_HOST_EXE) + " gui " + bundle_path("lindell") + " --input " + file + " " + options +
             " 2>&1");
}

// The note-ons of a Standard MIDI File the host wrote, grouped by the tick they start on, in order.
std::vector<std::vector<int>> chords_in(const std::string& mid) {
  const std::string reader =
      "/usr/bin/python3 -c \"import mido, sys\n"
      "t = 0\n"
      "for x in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
      "    t += x.time\n"
      "    if x.type == 'note_on' and x.velocity > 0: print(t, x.note)\" " +
      mid;
  const Output o = run(reader);
  EXPECT_EQ(o.status, 0) << o.out;
  std::vector<std::vector<int>> chords;
  long last = -1;
  std::istringstream in(o.out);
  for (long t = 0; in >> t;) {
    int note = 0;
    in >> note;
    if (t != last) chords.emplace_back();
    chords.back().push_back(note);
    last = t;
  }
  for (auto& c : chords) std::sort(c.begin(), c.end());
  return chords;
}

// The snapshot the plug-in starts with: the registry's defaults and the default state.
model::Plugin fresh() {
  model::Plugin p;
  p.kind = "lindell";
  p.params = dsp::default_params("lindell");
  p.state = plenvor::lindell::default_state();
  return p;
}

std::string saved_set(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const auto doc = json::parse(text.str());
  EXPECT_TRUE(doc) << text.str();
  if (!doc || !(*doc)["state"].is_string()) return "";
  const plenvor::lindell::State s = plenvor::lindell::State::parse((*doc)["state"].get<std::string>());
  return s.set.value_or("");
}

TEST(HostGuiChords, ThreePadsAuditionTheirSlotsVoicings) {
  PLENVOR_NEED_XVFB(server);
  const auto pads = lp::pad_rects(lp::body_of(PANEL, false).pads);
  const std::string mid = temp("pads.mid");
  const Output o = gui(hold(pads[0].GetCenter()) + hold(pads[1].GetCenter()) + hold(pads[2].GetCenter()),
                       "--notes-out " + mid);
  ASSERT_EQ(o.status, 0) << o.out;
  lp::Derived d;
  lp::derive(d, fresh());
  const auto chords = chords_in(mid);
  ASSERT_EQ(chords.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::vector<int> expected(d.slots[i].notes.begin(), d.slots[i].notes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chords[i], expected) << "pad " << i << " (" << d.slots[i].name << ")";
  }
}

TEST(HostGuiChords, BrowserPickChangesTheSetAndTheSlotNames) {
  PLENVOR_NEED_XVFB(server);
  const lp::Body closed = lp::body_of(PANEL, false), open = lp::body_of(PANEL, true);
  const ImRect name = lp::set_button(closed.r, closed.top);
  const ImRect c(open.browser.Min.x + 8, open.browser.Min.y + 24, open.browser.Max.x - 8, open.browser.Max.y - 6);
  const float grid_left = c.Min.x + 130, cw = (c.Max.x - grid_left - 12) / 3;
  const ImVec2 second_card(grid_left + cw + 6 + cw / 2, c.Min.y + 32);
  const ImVec2 close(open.browser.Max.x - 37, open.browser.Min.y + 12);
  const std::string before_png = temp("before.png"), after_png = temp("after.png"), state = temp("state.json");
  const Output before = gui(click(name.GetCenter()) + click(close), "--screenshot " + before_png);
  ASSERT_EQ(before.status, 0) << before.out;
  const Output after = gui(click(name.GetCenter()) + click(second_card) + click(close),
                           "--screenshot " + after_png + " --state-out " + state);
  ASSERT_EQ(after.status, 0) << after.out;
  EXPECT_EQ(saved_set(state), library::slug(library::sets()[1].name));

  const auto a = png::read_rgba(before_png);
  const auto b = png::read_rgba(after_png);
  ASSERT_TRUE(a && b);
  // The pads' chord names: the strip's middle band differs where the names changed.
  const ImRect strip = closed.pads;
  int differ = 0;
  for (int y = static_cast<int>(strip.GetCenter().y) - 8; y < static_cast<int>(strip.GetCenter().y) + 10; ++y)
    for (int x = static_cast<int>(strip.Min.x); x < static_cast<int>(strip.Max.x); ++x)
      differ += shots::distance(shots::at(*a, x, y), shots::at(*b, x, y)) > 40;
  EXPECT_GT(differ, 200);
  std::filesystem::create_directories(PLENVOR_ARTIFACTS);
  std::filesystem::copy_file(after_png, std::string(PLENVOR_ARTIFACTS) + "/chords_editor_second_set.png",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(HostGuiChords, ProgressionAuditionPlaysItsChordsInOrder) {
  PLENVOR_NEED_XVFB(server);
  const model::Plugin start = fresh();
  lp::Derived d;
  lp::derive(d, start);
  // The list shows the set's genre at first; its first item is played.
  const library::ProgDef* first = nullptr;
  for (const library::ProgDef& p : library::progressions())
    if (!first && p.matches(d.genre, std::nullopt, std::nullopt)) first = &p;
  ASSERT_NE(first, nullptr);
  const ImRect card = lp::body_of(PANEL, false).progressions;
  const ImRect c(card.Min.x + 8, card.Min.y + 24, card.Max.x - 8, card.Max.y - 6);
  const size_t n = lp::progression_columns(c.GetWidth());
  const float cw = (c.GetWidth() - 6 * static_cast<float>(n - 1)) / static_cast<float>(n);
  const std::string mid = temp("progression.mid");
  const Output o = gui(click(ImVec2(c.Min.x + cw - 67, c.Min.y + 20)) + "wait 4.5\n", "--notes-out " + mid);
  ASSERT_EQ(o.status, 0) << o.out;

  // The instrument plays it in its own key, fitted to the progression's scale, voiced as it voices
  // every chord, each leading on from the one before.
  const plenvor::lindell::State state = plenvor::lindell::state_of(start.state);
  const plenvor::lindell::Built built = plenvor::lindell::build(start.params, state);
  const auto key = plenvor::lindell::key_of(start.params, state);
  const auto steps = first->in_key(plenvor::lindell::fit_key(first->key.scale, key));
  plenvor::lindell::voicing::Notes previous;
  std::vector<std::vector<int>> expected;
  for (const auto& [chord, beats] : steps) {
    const auto v = plenvor::lindell::voicing::voice(chord.rt(), built.cfg, previous);
    previous = {};
    std::copy_n(v.notes, v.count, previous.notes);
    previous.count = v.count;
    const auto all = v.all();
    expected.emplace_back(all.notes, all.notes + all.count);
    std::sort(expected.back().begin(), expected.back().end());
  }
  const auto chords = chords_in(mid);
  ASSERT_GE(chords.size(), 2u) << "chords heard: " << chords.size();
  ASSERT_GE(expected.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(chords[i], expected[i]) << "chord " << i << " of " << first->name;
}

}  // namespace
}  // namespace plenvor::test
