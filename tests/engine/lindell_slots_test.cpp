// The chord instrument's saved state, key choice, voicing settings, chord slots and chord table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>

#include "dsp/lindell/mod.h"

namespace {

using namespace plenvor::lindell;
using plenvor::dsp::ParamMap;

// Encoding writes fields in the order set, tonic, custom. A missing set is written as null, while
// a missing tonic or custom list is left out. Parsing the encoded text must give back an equal
// State, with empty custom entries kept as null.
TEST(LindellState, TextsRoundTripAndFallBack) {
  EXPECT_EQ(default_state(), R"({"set":"deep-house","tonic":"A"})");
  EXPECT_EQ(State{}.encode(), R"({"set":null})");
  State full;
  full.set = "lofi";
  full.tonic = "F#";
  full.custom = {std::string("ii7"), std::nullopt};
  EXPECT_EQ(full.encode(), R"({"set":"lofi","tonic":"F#","custom":["ii7",null]})");
  EXPECT_EQ(State::parse(full.encode()), full);
  // Keys in any order, unknown keys skipped, the array form, nulls.
  EXPECT_EQ(State::parse(R"({"custom":["ii7",null],"x":5,"tonic":"F#","set":"lofi"})"), full);
  EXPECT_EQ(State::parse(R"(["lofi","F#",["ii7",null]])"), full);
  State only_set;
  only_set.set = "lofi";
  // The array form is positional and may stop early: fields after the last element stay unset.
  EXPECT_EQ(State::parse(R"(["lofi"])"), only_set);
  // Invalid texts: the empty state, or the default set for state_of.
  for (const char* bad : {"", "nope", R"({"set":"a","set":"b"})", R"({"set":5})", "[1,2,3,4]"}) {
    // One bad part discards the whole text. A repeated key, a set that is not a string and a
    // fourth array element all give the empty State. state_of then fills in only the set, so the
    // tonic stays unset even though default_state() carries "A".
    EXPECT_EQ(State::parse(bad), State{}) << bad;
    EXPECT_EQ(state_of(bad).set, "deep-house") << bad;
    EXPECT_FALSE(state_of(bad).tonic) << bad;
  }
  EXPECT_EQ(State::parse(std::nullopt), State{});
  // A readable text that merely lacks a set keeps its other fields; only the set is filled in.
  const State kept = state_of(R"({"tonic":"C"})");
  EXPECT_EQ(kept.set, "deep-house");
  EXPECT_EQ(kept.tonic, "C");
}

TEST(LindellState, KeysFromParametersAndTonicText) {
  State none;
  // The key parameter is a pitch class and the scale decides its spelling: 1 is C# in minor but Db
  // in major.
  EXPECT_EQ(key_of({{"key", 1}, {"scale", 1}}, none).name(), "C# minor");
  EXPECT_EQ(key_of({{"key", 1}, {"scale", 0}}, none).name(), "Db major");
  State tonic;
  tonic.tonic = "A";
  EXPECT_EQ(key_of({{"key", 2}}, tonic).tonic.name(), "D");  // a tonic text of another pitch class is ignored
  tonic.tonic = " Gb ";
  EXPECT_EQ(key_of({{"key", 6}, {"scale", 0}}, tonic).tonic.name(), "Gb");
  EXPECT_EQ(key_of({}, none).name(), "A dorian");  // defaults
  // Out-of-range and NaN parameters clamp.
  EXPECT_EQ(key_of({{"key", 40}, {"scale", -3}}, none).name(), "B major");
  // NaN is not treated as a missing parameter: it gives pitch class 0, whereas a missing key gives
  // A.
  EXPECT_EQ(key_of({{"key", std::numeric_limits<double>::quiet_NaN()}}, none).tonic.pc(), 0);

  const auto parse = [](const char* text) { return *theory::Key::parse(text); };
  // The first argument asks for minor (1) or major (0). A key of the other kind moves to its
  // relative, so C major becomes A minor with the same notes. D dorian is already minor and keeps
  // its tonic.
  EXPECT_EQ(fit_key(1, parse("C major")).name(), "A minor");
  EXPECT_EQ(fit_key(0, parse("A minor")).name(), "C major");
  EXPECT_EQ(fit_key(1, parse("D dorian")).name(), "D minor");
  EXPECT_EQ(fit_key(0, parse("C# minor")).name(), "E major");
}

TEST(LindellSlots, VoiceConfiguration) {
  library::SetDef set;
  set.producer = &library::PRODUCER_VOICINGS[1];  // close, centred on 64, range 52..84, bass 1
  // Moving the register carries the range along: 72 is 8 above the centre of 64, so 52..84 becomes
  // 60..92.
  const auto moved = voice_cfg({{"register", 72}}, set);
  EXPECT_EQ(moved.range_lo, 60);
  EXPECT_EQ(moved.range_hi, 92);
  EXPECT_EQ(moved.register_, 72);
  // A range_hi below range_lo is raised to an octave above it, 60 + 12 = 72, and range_lo stays.
  const auto squeezed = voice_cfg({{"range_lo", 60}, {"range_hi", 50}}, set);
  EXPECT_EQ(squeezed.range_lo, 60);
  EXPECT_EQ(squeezed.range_hi, 72);
  const auto plain = voice_cfg({}, set);
  EXPECT_EQ(plain.voices, 4);
  EXPECT_EQ(plain.bass, 1);
  EXPECT_TRUE(plain.lead);
  // Style numbers and what they do to rootless.
  library::SetDef stab;
  stab.producer = &library::PRODUCER_VOICINGS[0];  // rootless close
  struct Case {
    double voicing;
    uint8_t style;
    bool rootless;
  };
  // Voicings 1 to 7 select style n - 1, and only 4 and 6 leave this producer rootless. 0 and
  // anything below it keep the producer's own style and rootless flag.
  for (const Case& c : {Case{0, 0, true}, Case{1, 0, false}, Case{2, 1, false}, Case{3, 2, false},
                        Case{4, 3, true}, Case{5, 4, false}, Case{6, 5, true}, Case{7, 6, false},
                        Case{-2, 0, true}}) {
    const auto cfg = voice_cfg({{"voicing", c.voicing}}, stab);
    EXPECT_EQ(cfg.style, c.style) << c.voicing;
    EXPECT_EQ(cfg.rootless, c.rootless) << c.voicing;
  }
  // The whole configuration is compared, so a setting that disturbed an unrelated field would fail
  // here too. Voices stop at 6, bass at 2 and top at 9.
  EXPECT_EQ(voice_cfg({{"voices", 9}, {"bass", 5}, {"top", 12}, {"lead", 0}}, set),
            ([&] {
              auto c = plain;
              c.voices = 6;
              c.bass = 2;
              c.top = 9;
              c.lead = false;
              return c;
            })());
}

TEST(LindellSlots, TwentyFourSlotsFromTheSet) {
  const State state = state_of(std::nullopt);
  const plenvor::lindell::Setup s = setup({}, state);
  ASSERT_EQ(s.slots.size(), 24u);
  EXPECT_EQ(s.set->name, "Deep House");
  EXPECT_EQ(s.key.name(), "A dorian");
  const char* roles[] = {"main", "rich", "colour", "rich colour"};
  // Each entry is the first slot of a role, and the closing 24 ends the last one. Numbers restart
  // at 1 in each role, so slot 14 is colour number 1.
  const size_t starts[] = {0, 7, 14, 19, 24};
  for (size_t r = 0; r < 4; ++r)
    for (size_t i = starts[r]; i < starts[r + 1]; ++i) {
      EXPECT_EQ(s.slots[i].role, roles[r]);
      EXPECT_EQ(s.slots[i].slot, i);
      EXPECT_EQ(s.slots[i].number, i - starts[r] + 1);
    }
  // Triads everywhere: a rich chord equal to its main chord plays with the altered style.
  const plenvor::lindell::Setup triads = setup({{"complexity", 0}, {"voicing", 1}}, state);
  // Counts the rich chords that equal their main chord, so that the final check proves the altered
  // style was really exercised.
  size_t altered = 0;
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(triads.slots[i].style, voicing::CLOSE);
    // Slot 7 + i is the rich version of main slot i. Equality is judged by pitch classes, not by
    // name.
    const bool same = triads.slots[7 + i].chord.pc_mask() == triads.slots[i].chord.pc_mask();
    EXPECT_EQ(triads.slots[7 + i].style, same ? voicing::OPEN : voicing::CLOSE) << i;
    altered += same;
  }
  EXPECT_GT(altered, 0u);
}

// The bundle test checks the default state's chords against tonal's pitch classes for these
// names: they must still be the names of the slots.
TEST(LindellSlots, DefaultStateNamesAreTheOraclesNames) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/lindell_slots_tonal.csv");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    std::string kind, slot, name;
    std::getline(ss, kind, ',');
    std::getline(ss, slot, ',');
    std::getline(ss, name, ',');
    // Only the name is kept. The slot column is not compared, so rows must stand in slot order.
    names.push_back(name);
  }
  const plenvor::lindell::Setup s = setup({}, state_of(default_state()));
  // Must stop the test on a mismatch, because the loop indexes slots by the number of names. A
  // file that fails to open gives no names and ends here.
  ASSERT_EQ(names.size(), s.slots.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.slots[i].chord.name(), names[i]) << "slot " << i;
}

TEST(LindellSlots, CustomChords) {
  State state = state_of(std::nullopt);
  const plenvor::lindell::Setup plain = setup({}, state);
  // Entries 0 to 6 replace the main chords and entry 7 goes to slot 14, the first colour chord,
  // because rich slots are derived and take no entries. An empty entry keeps the set's chord.
  state.custom = {std::string("xyz"), std::string("G7"), std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt,       std::nullopt,      std::string("bVII")};
  const plenvor::lindell::Setup s = setup({{"complexity", 2}}, state);
  EXPECT_EQ(s.slots[0].chord.name(), plain.slots[0].chord.name());  // unreadable: kept
  EXPECT_EQ(s.slots[1].chord.name(), "G7");
  EXPECT_NE(s.slots[8].chord.name(), plain.slots[8].chord.name());  // its rich chord follows
  EXPECT_EQ(s.slots[14].chord.root.name(), "G");                    // bVII of A
}

TEST(LindellSlots, BuildClampsSettings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Built b = build({{"arp_rate", 5},
                         {"velocity", 300},
                         {"arp_octaves", 0},
                         {"arp_gate", nan},
                         {"strum_ms", -4},
                         {"arp", 6.4},
                         {"layout", 0.6},
                         {"base_note", 200}},
                        state_of(std::nullopt));
  EXPECT_EQ(b.slot_count, 24u);
  EXPECT_DOUBLE_EQ(b.arp_rate, 2.0);
  EXPECT_EQ(b.velocity, 127);
  EXPECT_EQ(b.arp_octaves, 1);
  // This comparison is false for NaN, so it also proves that the NaN gate was replaced.
  EXPECT_GE(b.arp_gate, 0.05);
  EXPECT_EQ(b.strum_ms, 0.0f);
  // Choices are rounded to the nearest whole number: arp 6.4 becomes 6, and layout 0.6 becomes 1,
  // the pads.
  EXPECT_EQ(b.arp, 6);
  EXPECT_TRUE(b.pads);
  // With 24 slots on consecutive keys, 104 is the highest base that fits: 104 + 23 = 127, the last
  // MIDI note.
  EXPECT_EQ(b.base_note, 104);
  // A dorian: A B C D E F# G.
  EXPECT_EQ(b.scale_mask, (1 << 9) | (1 << 11) | (1 << 0) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 7));
}

TEST(LindellSlots, TriggerMaps) {
  struct Case {
    bool pads;
    int note, slot;
  };
  // On keys, the white notes of the two octaves play main and rich chords, the black notes colour
  // and rich colour: 49 is the first black key, slot 14. Pads run from 36 to 51 whatever base is
  // passed, in the order main, colour, rich. 255 means no slot.
  const Case cases[] = {{false, 48, 0},  {false, 49, 14}, {false, 50, 1},  {false, 59, 6},  {false, 60, 7},
                        {false, 61, 19}, {false, 71, 13}, {false, 47, 255}, {false, 72, 255}, {true, 36, 0},
                        {true, 42, 6},   {true, 43, 14},  {true, 47, 18},  {true, 48, 7},   {true, 51, 10},
                        {true, 35, 255}, {true, 52, 255}};
  for (const Case& c : cases) EXPECT_EQ(slot_of_note(uint8_t(c.note), c.pads, 48), c.slot) << c.note;
  // Pads reach slots 0..18 except rich 5..7 and rich colour: those have no trigger.
  EXPECT_EQ(trigger_of_slot(10, true, 48), 51);
  EXPECT_FALSE(trigger_of_slot(11, true, 48));
  EXPECT_FALSE(trigger_of_slot(19, true, 48));
  // Slot 23 is the fifth rich colour, so it sits on the last black key of the second octave: 60 +
  // 10 = 70.
  EXPECT_EQ(trigger_of_slot(23, false, 48), 70);
}

}  // namespace
