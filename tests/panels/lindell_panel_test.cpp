// The chord instrument's panel: the display cache against the instrument's own description, the
// trigger maps, the layouts and their edges, the lights' fading, the controls' texts and items,
// auditions held and dragged through a recording host, the browser and the progressions list,
// the key spellings, the brand mark, and pictures in the full and compact layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/lindell.h"
#include "dsp/lindell/mod.h"
#include "dsp/lindell/tap_view.h"
#include "dsp/registry.h"
#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "host/open_url.h"
#include "marks/png_mark.h"
#include "lindell/derive.h"
#include "lindell/library.h"
#include "lindell/lindell_mark.h"
#include "lindell/lindell_panel.h"
#include "lindell/views.h"
#include "panels/fake_host.h"
#include "support/scratch_file.h"

namespace plenvor::panels::lindell {
namespace {

using test::FakeHost;
using theme::rgb;
namespace library = plenvor::lindell::library;

// The editor's default 1100 x 700 less the footer.
const ImRect PANEL(0, 0, 1100, 678);

// The parameters are a copy of the host's values at the time of the call, so a test sets
// `host.values` first. Passing `std::nullopt` gives a plug-in with no saved state at all, while
// leaving the argument out gives the instrument's default state.
model::Plugin snapshot_of(const FakeHost& host, std::optional<std::string> state = plenvor::lindell::default_state()) {
  model::Plugin p;
  p.id = "plugin";
  p.kind = "lindell";
  p.params = dsp::ParamMap(host.values.begin(), host.values.end());
  p.state = std::move(state);
  return p;
}

// Calling it draws one frame. The snapshot is rebuilt from `host` and `state` on each draw, so a
// change to either shows in the next frame, while `memory` carries what the panel remembers
// between frames. The recording host does not act on the commands it gets, so a click leaves the
// snapshot as it was unless the test changes it.
struct Panel {
  FakeHost host{"lindell"};
  LindellUi memory;
  std::shared_ptr<dsp::FxTap> tap;
  ImRect rect = PANEL;
  std::optional<std::string> state = plenvor::lindell::default_state();
  void operator()(ui::Ui& ui) { lindell_panel(host, ui, rect, "plugin", snapshot_of(host, state), memory, tap.get()); }
  // The commands sent since the last call, as "name {args}".
  std::vector<std::string> commands() {
    // Emptying the host's list here is what lets a test check one step at a time: a second call
    // returns only what was sent after the first.
    std::vector<std::string> out;
    for (const auto& c : host.commands) out.push_back(c.name + " " + c.args.dump());
    host.commands.clear();
    return out;
  }
};

// The progressions list's content and item width in the default panel.
struct ProgList {
  // These insets repeat the panel's own layout: 8 at each side, 24 below the card's top for the
  // title, and 6 at the bottom. If the panel moves its list, the clicks built from this rectangle
  // miss their buttons.
  ImRect c;
  float cw = 0;
  ProgList() {
    const ImRect card = body_of(PANEL, false).progressions;
    c = ImRect(card.Min.x + 8, card.Min.y + 24, card.Max.x - 8, card.Max.y - 6);
    // n columns have n - 1 gaps of 6 points between them. The gaps come off the width before it is
    // shared out, and the same 6 is added back per column when a button's place is worked out.
    const size_t n = progression_columns(c.GetWidth());
    cw = (c.GetWidth() - 6 * static_cast<float>(n - 1)) / static_cast<float>(n);
  }
  // The first row's item in a column: its play button and its companion link.
  ImVec2 play(size_t column) const { return ImVec2(c.Min.x + (cw + 6) * static_cast<float>(column) + cw - 67, c.Min.y + 20); }
  // Both targets are measured from the item's right edge, 67 points in for play and 29 for the
  // link, so they follow the item when the column width changes.
  ImVec2 link(size_t column) const { return ImVec2(c.Min.x + (cw + 6) * static_cast<float>(column) + cw - 29, c.Min.y + 20); }
};

// The panel works out its slots by itself for speed of drawing, and the instrument describes the
// same keys through its command. Comparing them field by field, in both layouts, keeps what the
// panel shows equal to what a command's caller is told.
TEST(LindellDerive, SlotsMatchTheInstrumentsDescription) {
  FakeHost host("lindell");
  for (const double layout : {0.0, 1.0}) {
    host.values["layout"] = layout;
    const model::Plugin snap = snapshot_of(host);
    Derived d;
    derive(d, snap);
    const json::Value described = commands::lindell::describe(snap);
    // The sizes are asserted and not just expected, because the loop below indexes both lists with
    // the same i.
    ASSERT_EQ(d.slots.size(), described["keys"].size());
    ASSERT_EQ(d.slots.size(), SLOTS);
    for (size_t i = 0; i < d.slots.size(); ++i) {
      const json::Value& k = described["keys"][i];
      EXPECT_EQ(d.slots[i].name, k["chord"].get<std::string>()) << i;
      EXPECT_EQ(d.slots[i].roman, k["roman"].get<std::string>()) << i;
      EXPECT_EQ(d.slots[i].kind, k["kind"].get<std::string>()) << i;
      EXPECT_EQ(d.slots[i].describe, k["function"].get<std::string>()) << i;
      EXPECT_EQ(d.slots[i].trigger, k["note"].get<int>()) << i;
      EXPECT_EQ(std::vector<int>(d.slots[i].notes.begin(), d.slots[i].notes.end()),
                k["plays"]["midi"].get<std::vector<int>>())
          << i;
      EXPECT_EQ(d.slots[i].note_names, k["plays"]["names"].get<std::vector<std::string>>()) << i;
    }
    EXPECT_EQ(d.name, described["set"].get<std::string>());
    EXPECT_EQ(d.slug, "deep-house");
    EXPECT_EQ(d.pads, layout > 0.5);
  }
}

// One `Derived` is reused for three different snapshots, so this also shows that fields left by an
// earlier snapshot are replaced by the later one.
TEST(LindellDerive, StateAndKeyFields) {
  FakeHost host("lindell");
  Derived d;
  derive(d, snapshot_of(host, std::nullopt));
  EXPECT_EQ(d.name, library::sets().front().name);  // no state: the empty state's set
  EXPECT_EQ(d.base_note, 48);
  host.values["key"] = 3;  // Eb minor: flats
  host.values["scale"] = 1;
  derive(d, snapshot_of(host));
  EXPECT_EQ(d.tonic, 3);
  EXPECT_EQ(d.scale, 1u);
  EXPECT_FALSE(d.genre.empty());
  // The moods are held as one ready-made string joined by a spaced middle dot, not as a list.
  EXPECT_NE(d.moods.find(" \xC2\xB7 "), std::string::npos);
  model::Plugin bare;
  bare.kind = "lindell";
  derive(d, bare);
  EXPECT_EQ(d.base_note, 48);  // an empty map gives 48 directly
}

// `derive` compares the snapshot's hash with the one it stored and returns early when they match.
// Overwriting a derived name by hand makes the difference visible: the marker survives an
// unchanged snapshot and vanishes on a rebuild.
TEST(LindellDerive, RebuildsOnlyWhenTheSnapshotChanges) {
  FakeHost host("lindell");
  Derived d;
  model::Plugin snap = snapshot_of(host);
  derive(d, snap);
  const uint64_t first = d.hash;
  d.slots[0].name = "marker";  // a rebuild would overwrite it
  derive(d, snap);
  EXPECT_EQ(d.slots[0].name, "marker");
  // The hash covers this parameter too, so changing it rebuilds the slots even though they come
  // out the same. That costs one needless rebuild but means no list of relevant parameters has to
  // be kept up to date.
  snap.params["humanize_ms"] = 3;  // one the slots do not use
  derive(d, snap);
  EXPECT_NE(d.hash, first);
  EXPECT_NE(d.slots[0].name, "marker");
  model::Plugin no_state = snap, empty_state = snap;
  no_state.state.reset();
  empty_state.state = "";
  EXPECT_NE(snapshot_hash(no_state), snapshot_hash(empty_state));
}

// With keys, slots 0 to 13 are the white keys of two octaves and 14 to 23 the black ones, so slot
// 7 from 48 is 60 and slot 14 is 49. With pads, slots 0 to 6 give 36 to 42, 14 to 18 give 43 to
// 47, 7 to 9 give 48 to 50, and the rest share 51. The sum is held at 255: slot 23 from 250 would
// be 272.
TEST(LindellDerive, TriggerNotes) {
  const struct {
    size_t slot;
    bool pads;
    int base;
    int note;
  } cases[] = {{0, true, 48, 36},   {6, true, 48, 42},   {7, true, 48, 48},     {9, true, 48, 50},
               {10, true, 48, 51},  {13, true, 48, 51},  {14, true, 48, 43},    {18, true, 48, 47},
               {19, true, 48, 51},  {23, true, 48, 51},  {0, false, 48, 48},    {7, false, 48, 60},
               {14, false, 48, 49}, {23, false, 104, 126}, {0, false, 250, 250}, {23, false, 250, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(trigger_note(c.slot, c.pads, static_cast<uint8_t>(c.base)), c.note) << c.slot << " " << c.pads;
  // The keyboard's map agrees with the instrument's for every key, from C and from F.
  for (const int base : {48, 53})
    for (int d = 0; d < 24; ++d)
      EXPECT_EQ(key_slot(d), plenvor::lindell::slot_of_note(static_cast<uint8_t>(base + d), false,
                                                             static_cast<uint8_t>(base)))
          << base << "+" << d;
  // The offset is counted from the base note as if that note were a C, whatever it really is. An
  // offset of 6 is the third black position, hence slot 14 + 2, and an offset of 5 is the fourth
  // white one, hence slot 3.
  EXPECT_EQ(key_slot(6), 16u);  // from F3: B3 plays colour 3
  EXPECT_EQ(key_slot(5), 3u);
  EXPECT_EQ(note_label(36), "C2");
  EXPECT_EQ(note_label(60), "C4");
  EXPECT_EQ(note_label(70), "Bb4");
  // The keyboard covers 24 notes, so from 48 it ends at 71, which is B4. The pads' title starts
  // from C2, the note 36 that their map begins with.
  EXPECT_EQ(keys_title(false, 48), "KEYS  \xC2\xB7  C3\xE2\x80\x93" "B4");
  EXPECT_EQ(keys_title(true, 48), "PADS  \xC2\xB7  16 FROM C2");
  // A step is 12 notes, held between 0 and 96: 5 - 12 stops at 0 and 90 + 12 stops at 96. A base
  // already above the limit comes down to 96 even when stepped up.
  EXPECT_EQ(octave_down(5), 0);
  EXPECT_EQ(octave_up(90), 96);
  EXPECT_EQ(octave_up(100), 96);
}

// These checks sit on both sides of each size at which the layout changes, so moving a threshold
// by a single point fails here.
TEST(LindellLayout, BodiesAndHeaderEdges) {
  // The body is 36 below the header's top, which is 8 below the panel's.
  const auto body_height = [](float h) { return body_of(ImRect(0, 0, 1100, h), false).r.Max.y - 44; };
  // A panel 432 high leaves 432 - 44 - 8 = 380 for the body, the last height that still gets the
  // full layout. One point less gives 379 and the compact one.
  EXPECT_EQ(body_height(432), 380);
  EXPECT_FALSE(body_of(ImRect(0, 0, 1100, 432), false).compact);
  EXPECT_TRUE(body_of(ImRect(0, 0, 1100, 431), false).compact);

  const Body narrow = body_of(ImRect(0, 0, 916, 300), false);  // W = 900, compact
  ASSERT_TRUE(narrow.compact);
  EXPECT_GE(narrow.pads.GetHeight(), 56);
  EXPECT_LE(narrow.pads.GetHeight(), 96);
  EXPECT_EQ(narrow.keys.GetWidth(), 900);
  EXPECT_EQ(narrow.now.GetWidth(), 0);
  // At 1200 points of body width the compact layout has room for the now card beside the keys. At
  // 900 the keys take the whole row and the now card is left with no width.
  const Body wide = body_of(ImRect(0, 0, 1216, 300), false);
  EXPECT_GT(wide.now.GetWidth(), 0);
  EXPECT_EQ(body_of(ImRect(0, 0, 816, 300), false).pads.GetHeight(), 124);  // W < 900: half of 248
  // The body is 380 - 52 = 328 high here. Half of that would be 164, so the upper limit of 150
  // decides.
  EXPECT_EQ(body_of(ImRect(0, 0, 816, 380), false).pads.GetHeight(), 150);

  const Body full = body_of(PANEL, false);
  EXPECT_GT(full.progressions.GetHeight(), 60);
  EXPECT_NEAR(full.cards[2].Max.x, full.r.Max.x, 1e-3);
  EXPECT_TRUE(body_of(PANEL, true).browser.GetWidth() > 0);

  const ImRect r819(0, 0, 819, 500), r820(0, 0, 820, 500);
  EXPECT_EQ(set_button(r819, 8).GetWidth(), 140);  // 0.17 W, at least 140
  EXPECT_EQ(set_button(r820, 8).GetWidth(), 140);
  // Where the 348 points kept for the right side bite.
  EXPECT_NEAR(set_button(ImRect(0, 0, 560, 500), 8).GetWidth(), 560 - 348 - 90, 1e-3);
  EXPECT_NEAR(set_button(ImRect(0, 0, 820, 500), 8).GetWidth(), 140, 1e-3);
  // 0.17 of 1300 is 221, just over the upper limit of 220.
  EXPECT_NEAR(set_button(ImRect(0, 0, 1300, 500), 8).GetWidth(), 220, 1e-3);
  // 300 - 348 - 90 is negative, so the lower limit of 70 holds and the button keeps a usable width
  // in a very narrow panel.
  EXPECT_EQ(set_button(ImRect(0, 0, 300, 500), 8).GetWidth(), 70);
}

// The twelve rectangles are the seven main pads, 0 to 6, followed by the five colour pads, 7 to
// 11. In one row a main pad is a quarter wider than a colour pad, and a gap of 14 parts the two
// groups.
TEST(LindellLayout, PadsOneOrTwoRows) {
  const auto at899 = pad_rects(ImRect(0, 0, 899, 120));
  EXPECT_EQ(at899[0].Min.y, at899[6].Min.y);
  EXPECT_GT(at899[7].Min.y, at899[0].Max.y);  // colour pads on a second row
  const auto at900 = pad_rects(ImRect(0, 0, 900, 120));
  EXPECT_EQ(at900[0].Min.y, at900[11].Min.y);
  EXPECT_NEAR(at900[0].GetWidth() / at900[7].GetWidth(), 1.25, 1e-5);
  EXPECT_NEAR(at900[7].Min.x - at900[6].Max.x, 14, 1e-4);
  EXPECT_NEAR(at900[11].Max.x, 900, 1e-3);
  // The separator halves the gap between the main and the colour pads: 808.6 in the default window.
  EXPECT_NEAR(pad_separator_x(ImRect(0, 0, 900, 120)), (at900[6].Max.x + at900[7].Min.x) / 2, 1e-3);
  EXPECT_NEAR(pad_separator_x(ImRect(8, 0, 1272, 120)), 808.6f, 0.05);
}

// `step_lights` returns whether another frame is needed. Its last argument is the slot that
// sounded last, counted from one, so 3 makes slot 2 active and 0 means there is nothing new to
// report.
TEST(LindellLights, GlowFadesAndAsksForFramesUntilDark) {
  LindellUi m;
  Lights lit;
  lit.lit[2] = true;
  EXPECT_FALSE(step_lights(m, lit, 3));  // 1 exactly asks for nothing by itself
  EXPECT_EQ(m.active, 2u);
  Lights dark;
  // Each dark step multiplies the glow by 0.82, so the levels run 1, 0.82, 0.6724 and so on. The
  // 23rd step gives about 0.0104 and still asks for a frame; the 24th falls below 0.01 and ends
  // the loop. A fade that never reached that limit would hang the test.
  std::vector<float> levels;
  int frames = 0;
  while (step_lights(m, dark, 0)) levels.push_back(m.glow[2]), ++frames;
  ASSERT_GE(levels.size(), 2u);
  EXPECT_FLOAT_EQ(levels[0], 0.82f);
  EXPECT_FLOAT_EQ(levels[1], 0.6724f);
  EXPECT_LE(m.glow[2], 0.01f);
  EXPECT_GT(levels.back(), 0.01f);
  EXPECT_EQ(m.active, 2u);  // no new slot keeps the last
  Lights note;
  note.sounding[60] = true;
  // No pad needs to glow for this: a sounding note by itself keeps the frames coming.
  EXPECT_TRUE(step_lights(m, note, 0));
  m.held = 5;
  step_lights(m, dark, 0);
  EXPECT_EQ(m.glow[5], 1.0f);  // a held pad lights at once
}

// The REGISTER and VOICES knobs name what the chords then play, at the edges where rounding decides.
TEST(LindellControls, KnobTextsNameWhatTheVoicingPlays) {
  plenvor::lindell::library::SetDef set;
  set.producer = &plenvor::lindell::library::PRODUCER_VOICINGS[1];  // centred on 64, 4 voices
  const auto producer = *set.producer;
  struct Case {
    double value;
    int asked;  // -1: the set's own
    const char* text;
  };
  const Case registers[] = {{0, -1, "set"},    {35.49, -1, "set"}, {35.5, 36, "C2"},  {35.99, 36, "C2"},
                            {53.49, 53, "F3"}, {53.5, 54, "F#3"},  {53.99, 54, "F#3"}, {84, 84, "C6"}};
  // The text and the voicing are checked with the same value because each rounds on its own.
  // Rounded values below 36 mean the set's own register, so 35.49 reads "set" and leaves the
  // producer's, while 35.5 becomes 36 and reads C2.
  for (const Case& c : registers) {
    EXPECT_EQ(register_text(c.value), c.text) << c.value;
    const auto cfg = plenvor::lindell::voice_cfg({{"register", c.value}}, set);
    EXPECT_EQ(cfg.register_, c.asked < 0 ? producer.reg : c.asked) << c.value;
  }
  // Below 3 after rounding, the set's own voice count applies: 2.49 gives "set" and 2.5 gives 3.
  // Halves round up, so 4.5 is 5 and not the even 4.
  const Case voices[] = {{0, -1, "set"}, {1.6, -1, "set"}, {2.49, -1, "set"}, {2.5, 3, "3"},
                         {3.49, 3, "3"}, {4.5, 5, "5"},     {6, 6, "6"}};
  for (const Case& c : voices) {
    EXPECT_EQ(voices_text(c.value), c.text) << c.value;
    const auto cfg = plenvor::lindell::voice_cfg({{"voices", c.value}}, set);
    EXPECT_EQ(cfg.voices, c.asked < 0 ? producer.voices : c.asked) << c.value;
  }
}

TEST(LindellControls, TextsAndItems) {
  EXPECT_EQ(voices_text(0), "set");
  EXPECT_EQ(voices_text(4.0), "4");
  EXPECT_EQ(register_text(35), "set");
  EXPECT_EQ(register_text(36), "C2");
  EXPECT_EQ(register_text(60), "C4");
  EXPECT_EQ(velocity_text(0), "played");
  EXPECT_EQ(velocity_text(100), "100");
  EXPECT_EQ(octaves_text(2), "2 oct");
  // The gate is stored as a fraction and shown as a percentage.
  EXPECT_EQ(gate_text(0.6), "60%");
  EXPECT_EQ(top_item(2), 0u);    // not in the list: "Any"
  EXPECT_EQ(top_item(8.6), 5u);  // rounds to 9: "Tension"
  EXPECT_EQ(rate_item(0.3334), 2u);
  EXPECT_EQ(rate_item(2), 3u);
  EXPECT_EQ(rate_item(0.125), 5u);
  // The pattern list is the rhythm table's names.
  EXPECT_EQ(library::RHYTHMS[0].label, "Held");
  EXPECT_EQ(library::RHYTHMS[19].label, "Church triplets");
}

TEST(LindellKeys, PanelKeySpelling) {
  // Flats where the reference pitch class (the tonic, or a minor third above in minor-third
  // scales) is 1, 3, 5, 6, 8 or 10.
  const struct {
    size_t scale;
    int tonic;
    const char* name;
  } cases[] = {{0, 0, "C major"},  {0, 1, "Db major"}, {0, 3, "Eb major"}, {0, 5, "F major"},
               {0, 6, "Gb major"}, {0, 8, "Ab major"}, {0, 10, "Bb major"}, {0, 11, "B major"},
               {0, 4, "E major"},  {1, 9, "A minor"},  {1, 2, "D minor"},   {1, 3, "Eb minor"},
               {1, 1, "C# minor"}, {1, 6, "F# minor"}, {4, 7, "G dorian"},  {6, 10, "Bb lydian"}};
  // Eb minor refers to 3 + 3 = 6, which is in the list, so it takes flats. C# minor refers to 1 +
  // 3 = 4, which is not, so it takes a sharp. G dorian counts as a minor-third scale and refers to
  // 10; Bb lydian does not and refers to its own tonic.
  for (const auto& c : cases) EXPECT_EQ(panel_key(c.scale, c.tonic).name(), c.name);
}

TEST(LindellHeader, KeyAndScalePicksSendTheirNames) {
  // Each key item by its place in the drop-down's list, 15 points apart below the box.
  for (size_t item = 0; item < 12; ++item) {
    // A new panel and session for each item keep an open drop-down or a recorded command from
    // carrying over into the next round.
    Panel p;
    harness::Session s(PANEL.GetSize());
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    s.frame(draw);
    const Body b = body_of(PANEL, false);
    const ImRect key_box(b.r.Max.x - 336, b.top + 4, b.r.Max.x - 280, b.top + 26);
    s.click(key_box.GetCenter());
    s.settle(draw);
    // The 5 is the space above the list's first item and the 6 lands inside an item's 15 points.
    // Item 3 is therefore clicked 5 + 45 + 6 = 56 points below the box.
    s.click(ImVec2(key_box.Min.x + 20, key_box.Max.y + 5 + 15 * static_cast<float>(item) + 6));
    s.settle(draw);
    const auto sent = p.commands();
    ASSERT_EQ(sent.size(), 1u) << item;
    EXPECT_EQ(sent[0], "lindell_set {\"track\":\"plugin\",\"key\":\"" + std::string(KEY_NAMES[item]) + "\"}");
  }
  // The loop above takes its expected names from `KEY_NAMES` itself and would pass with any
  // spelling. This list pins the names that the command receives, flats throughout except for F#.
  const char* const expected[] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(KEY_NAMES[i], expected[i]);
}

// Starting from the last set, one step forward has to wrap to the first. The step back then sends
// the set at n - 2 and not the last one, because the recording host never applied the first
// command and the panel's state still names the last set.
TEST(LindellHeader, StepButtonsWrapAroundTheSets) {
  const auto& sets = library::sets();
  const size_t n = sets.size();
  Panel p;
  p.state = "{\"set\":\"" + library::slug(sets.back().name) + "\"}";
  harness::Session s(PANEL.GetSize());
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  const Body b = body_of(PANEL, false);
  s.click(ImVec2(b.r.Min.x + 67, b.top + 15));  // ›
  s.settle(draw);
  s.click(ImVec2(b.r.Min.x + 43, b.top + 15));  // ‹
  s.settle(draw);
  const auto sent = p.commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "lindell_set {\"track\":\"plugin\",\"set\":\"" + sets[0].name + "\"}");
  EXPECT_EQ(sent[1], "lindell_set {\"track\":\"plugin\",\"set\":\"" + sets[n - 2].name + "\"}");
}

// Dragging from one pad to another while the button is down has to end the first chord before
// starting the second, and letting go has to end the second. A missing "off" would leave a chord
// sounding, so the whole sequence is compared in order.
TEST(LindellPads, HoldDragAndReleaseAudition) {
  Panel p;
  harness::Session s(PANEL.GetSize());
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  const auto pads = pad_rects(body_of(PANEL, false).pads);
  s.move(pads[0].GetCenter());
  s.press();
  s.settle(draw);
  EXPECT_EQ(p.memory.held, 0u);
  s.move(pads[1].GetCenter());
  s.settle(draw);
  s.release();
  s.settle(draw);
  EXPECT_FALSE(p.memory.held);
  const std::vector<std::string> expected{
      R"(lindell_audition {"track":"plugin","slot":0,"on":true,"velocity":100})",
      R"(lindell_audition {"track":"plugin","slot":0,"on":false})",
      R"(lindell_audition {"track":"plugin","slot":1,"on":true,"velocity":100})",
      R"(lindell_audition {"track":"plugin","slot":1,"on":false})"};
  EXPECT_EQ(p.commands(), expected);
  // The first pad's hover text tells its chord, numeral, notes and key.
  const Slot& first = p.memory.derived.slots[0];
  // `rfind` with position 0 tests for a prefix: the name and the numeral must open the text. "Key
  // C3." is slot 0's trigger note, 48 in the keyboard layout.
  const std::string hover = pad_hover(first, std::nullopt);
  EXPECT_EQ(hover.rfind(first.name + "  \xC2\xB7  " + first.roman, 0), 0u);
  EXPECT_NE(hover.find("Key C3."), std::string::npos);
  EXPECT_NE(pad_hover(first, "a fifth down").find("\nSuggested next (a fifth down)."), std::string::npos);
}

TEST(LindellPads, ActiveSlotBringsSuggestions) {
  Panel p;
  p.tap = std::make_shared<dsp::FxTap>(0, 0);
  // The meter counts slots from one, which leaves 0 free to mean that none has sounded.
  p.tap->set_meter(plenvor::lindell::proc::METER_LAST_SLOT, 5);  // slot 4 sounded last
  harness::Session s(PANEL.GetSize());
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  EXPECT_EQ(p.memory.active, 4u);
  ASSERT_FALSE(p.memory.suggestions.empty());
  EXPECT_LE(p.memory.suggestions.size(), 3u);
  for (const auto& [slot, reason] : p.memory.suggestions) {
    // Suggestions stay within the twelve slots that have a pad on the panel: the main ones, 0 to
    // 6, and the first five colours, 14 to 18.
    EXPECT_TRUE(slot < 7 || (slot >= 14 && slot <= 18)) << slot;
    EXPECT_FALSE(reason.empty());
  }
  p.tap->set_meter(plenvor::lindell::proc::METER_LAST_SLOT, 1);
  s.frame(draw);
  // The second half of the key is the slot that the stored suggestions were made for. It moves
  // from 4 to 0 in the frame after the meter changes, so they are not left over from the earlier
  // chord.
  EXPECT_EQ(p.memory.sugg_key.second, 0u);
}

TEST(LindellBrowser, FiltersPicksAndCloses) {
  EXPECT_EQ(browser_columns(599), 1u);
  EXPECT_EQ(browser_columns(600), 2u);
  EXPECT_EQ(browser_columns(900), 3u);
  // A query of nothing but spaces counts as no filter. One with letters in it is kept exactly as
  // typed, its leading space included.
  EXPECT_FALSE(query_of("   "));
  EXPECT_EQ(query_of(" sad"), " sad");
  const auto rows = genre_rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "all");
  // "all" stays first and takes no part in the alphabetical order, so the check begins one row
  // later.
  EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.end()));

  Panel p;
  p.memory.browser_open = true;
  harness::Session s(PANEL.GetSize());
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  const Body b = body_of(PANEL, true);
  const ImRect c(b.browser.Min.x + 8, b.browser.Min.y + 24, b.browser.Max.x - 8, b.browser.Max.y - 6);
  // The second card of the first row: its set's name goes out; the browser stays open.
  const float grid_left = c.Min.x + 130, cw = (c.Max.x - grid_left - 6 * 2) / 3;
  s.click(ImVec2(grid_left + cw + 6 + cw / 2, c.Min.y + 32));
  s.settle(draw);
  auto sent = p.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "lindell_set {\"track\":\"plugin\",\"set\":\"" + library::sets()[1].name + "\"}");
  EXPECT_TRUE(p.memory.browser_open);
  // A double click closes it.
  s.click(ImVec2(grid_left + cw / 2, c.Min.y + 32));
  // The test draws no frame of its own between the two clicks, so they arrive close enough
  // together to count as a double click on one card.
  s.click(ImVec2(grid_left + cw / 2, c.Min.y + 32));
  s.settle(draw);
  EXPECT_FALSE(p.memory.browser_open);
  EXPECT_FALSE(p.commands().empty());
}

TEST(LindellProgressions, ColumnsPlayAndStop) {
  // Each column needs 420 points, and three is the most: 839 gives one, 840 two, 1260 three, and
  // 5000 still three.
  EXPECT_EQ(progression_columns(839), 1u);
  EXPECT_EQ(progression_columns(840), 2u);
  EXPECT_EQ(progression_columns(1260), 3u);
  EXPECT_EQ(progression_columns(5000), 3u);

  Panel p;
  // With every genre shown, the list's first row follows the library's order, which is what lets
  // column 0 stand for `progs[0]` and column 1 for `progs[1]`.
  p.memory.prog_genre = "all";
  harness::Session s(PANEL.GetSize());
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  const ProgList list;
  const auto play_of = [&](size_t column) { return list.play(column); };
  const auto& progs = library::progressions();
  s.click(play_of(0));
  s.settle(draw);
  s.click(play_of(1));
  s.settle(draw);
  EXPECT_EQ(p.memory.prog_playing, progs[1].name);
  s.click(play_of(1));
  s.settle(draw);
  EXPECT_FALSE(p.memory.prog_playing);
  // Starting the second progression sends no stop for the first; only a click on the one that is
  // playing does.
  const std::vector<std::string> expected{
      "lindell_audition {\"track\":\"plugin\",\"progression\":\"" + progs[0].name + "\"}",
      "lindell_audition {\"track\":\"plugin\",\"progression\":\"" + progs[1].name + "\"}",
      R"(lindell_audition {"track":"plugin","stop":true})"};
  EXPECT_EQ(p.commands(), expected);
}

TEST(LindellProgressions, CompanionLinkOpensTheAddressAsOneArgument) {
  const std::string out = plenvor::test::scratch_file("lindell", "opened.txt");
  const std::string opener = plenvor::test::scratch_file("lindell", "opener.sh");
  // The script prints each argument followed by a bar. An address passed whole gives one bar at
  // the end, while one split by a shell would give several.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << out << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  host::set_url_opener(opener);
  Panel p;
  p.memory.prog_genre = "all";
  harness::Session s(PANEL.GetSize());
  const auto draw = [&](ui::Ui& ui) { p(ui); };
  s.frame(draw);
  s.click(ProgList().link(0));
  s.settle(draw);
  // The opener is shared by the whole process, so it is put back before any check can end the
  // test.
  host::set_url_opener(std::nullopt);
  std::string got;
  // The opener runs as a process of its own and may finish after the click returns. The file is
  // polled for up to 100 times 20 ms, about two seconds.
  for (int i = 0; i < 100 && got.empty(); ++i) {
    std::ifstream in(out);
    std::getline(in, got);
    if (got.empty()) usleep(20000);
  }
  EXPECT_EQ(got, std::string(COMPANION_ADDRESS) + "|");
  EXPECT_TRUE(p.commands().empty());
}

TEST(LindellMark, DecodesTheCompiledPicture) {
  const auto img = marks::decode_png(lindell_mark::png_bytes());
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 512);
  EXPECT_EQ(img->height, 512);
  EXPECT_EQ(img->rgba[3], 0);  // a transparent ground
  // The middle dot's centre is the solid #BAA5E4.
  const size_t at = (static_cast<size_t>(300) * 512 + 256) * 4;
  EXPECT_EQ(rgb(img->rgba[at], img->rgba[at + 1], img->rgba[at + 2]), rgb(0xBA, 0xA5, 0xE4));
  EXPECT_EQ(img->rgba[at + 3], 255);
}

TEST(LindellPanel, PicturesFullAndCompact) {
  // The first size gets the full layout. The second is compact with its pads in one row, and the
  // third is compact and too narrow for that, so its pads take two rows.
  for (const ImVec2 size : {ImVec2(1100, 678), ImVec2(1000, 380), ImVec2(700, 360)}) {
    harness::Session s(size);
    auto opened = harness::GlTarget::open(static_cast<int>(size.x), static_cast<int>(size.y));
    // A machine that cannot open a GL target skips the pictures rather than failing.
    if (!opened) GTEST_SKIP() << opened.error().message;
    harness::GlTarget& gl = **opened;
    gl.attach(s.cx());
    Panel p;
    p.rect = ImRect(ImVec2(0, 0), size);
    p.tap = std::make_shared<dsp::FxTap>(0, 0);
    // Slot 0 sounds: its notes and its pad light.
    FakeHost probe("lindell");
    Derived d;
    derive(d, snapshot_of(probe));
    uint32_t bits[8] = {};
    // Each meter carries 16 notes because it is a float, which holds whole numbers exactly only up
    // to 24 bits; a full 32-bit mask would lose its low bits. Note 60 goes to meter 3, bit 12.
    for (const uint8_t n : d.slots[0].notes) bits[n / 16] |= 1u << (n % 16);
    for (size_t k = 0; k < 8; ++k) p.tap->set_meter(plenvor::lindell::proc::METER_SOUNDING + k, static_cast<float>(bits[k]));
    // This meter is a mask, so 1 is bit 0 and lights slot 0. The next one is a number counted from
    // one, so 1 there also means slot 0.
    p.tap->set_meter(plenvor::lindell::proc::METER_SLOTS_LOW, 1);
    p.tap->set_meter(plenvor::lindell::proc::METER_LAST_SLOT, 1);
    const auto draw = [&](ui::Ui& ui) { p(ui); };
    s.frame(draw);
    gl.render(s.frame(draw), rgb(0x19, 0x1B, 0x1E));
    EXPECT_TRUE(s.cx().repaint_requested());  // notes sound: the live view moves
    const Body b = body_of(p.rect, false);
    const ImRect pad = pad_rects(b.pads)[0];
    // The lit pad's fill: #2A2E33 moved 0.65 of the way to #4FB3C8, or the hovered base.
    const theme::Rgba fill = gl.pixel(static_cast<int>(pad.Min.x + 4), static_cast<int>(pad.GetCenter().y + 12));
    EXPECT_EQ(fill, theme::toward(rgb(0x2A, 0x2E, 0x33), rgb(0x4F, 0xB3, 0xC8), 0.65f));
    // A card's fill right of its accent bar.
    EXPECT_EQ(gl.pixel(static_cast<int>(b.keys.Min.x + 4), static_cast<int>(b.keys.Min.y + 30)), rgb(0x20, 0x23, 0x27));
    // The brand mark: its solid middle dot.
    EXPECT_NE(gl.pixel(static_cast<int>(b.r.Min.x + 13), static_cast<int>(b.top + 2 + 15)), rgb(0x19, 0x1B, 0x1E));
    const std::string name = "lindell_" + std::to_string(static_cast<int>(size.x)) + "x" +
                             std::to_string(static_cast<int>(size.y)) + ".png";
    std::filesystem::create_directories(PLENVOR_ARTIFACTS);
    EXPECT_TRUE(gl.save_png(std::string(PLENVOR_ARTIFACTS) + "/" + name).ok());
  }
}

}  // namespace
}  // namespace plenvor::panels::lindell
