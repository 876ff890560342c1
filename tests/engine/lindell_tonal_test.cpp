// The chord theory against a public music theory library's answers (tests/data/chords_tonal.csv,
// made by tools/oracles/chords_tonal.js): scale masks, note names, key spellings, chord symbols,
// the chords of each key, Roman numerals and secondary dominants.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "lindell/theory.h"

namespace {

using namespace plenvor::lindell::theory;

using Row = std::vector<std::string>;

std::map<std::string, std::vector<Row>> oracle() {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/chords_tonal.csv");
  std::map<std::string, std::vector<Row>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Row fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    if (line.back() == ',') fields.push_back("");
    rows[fields[0]].push_back(fields);
  }
  return rows;
}

const std::map<std::string, std::vector<Row>>& data() {
  static const auto rows = oracle();
  return rows;
}

const std::vector<Row>& rows(const std::string& kind, size_t at_least) {
  const auto it = data().find(kind);
  static const std::vector<Row> none;
  EXPECT_TRUE(it != data().end() && it->second.size() >= at_least) << "too few '" << kind << "' rows in chords_tonal.csv";
  return it == data().end() ? none : it->second;
}

std::string digits(uint16_t mask) {
  std::string s;
  for (int pc = 0; pc < 12; ++pc) s += (mask >> pc) & 1 ? '1' : '0';
  return s;
}

Key key(std::string_view text) { return *Key::parse(text); }

TEST(LindellTonal, ScaleMasksForEveryTonic) {
  for (const auto& r : rows("mask", 144)) {
    const size_t scale = std::stoul(r[1]);
    const Key k{scale, spell_tonic(std::stoi(r[2]), scale)};
    EXPECT_EQ(digits(k.mask()), r[3]) << k.name();
  }
}

TEST(LindellTonal, MidiNamesAndSpelledNotes) {
  for (const auto& r : rows("midi", 128)) {
    const int note = std::stoi(r[1]);
    // The fixed table writes sharps for C sharp and F sharp, flats for the other black keys.
    const bool sharp = note % 12 == 1 || note % 12 == 6;
    EXPECT_EQ(midi_name(uint8_t(note)), sharp ? r[3] : r[2]) << note;
  }
  for (const auto& r : rows("spelled", 150)) {
    const int note = std::stoi(r[1]);
    EXPECT_EQ(spelled_midi(uint8_t(note), *Pitch::parse(r[2])), r[3]) << note << " as " << r[2];
  }
}

TEST(LindellTonal, TonicSpellingFollowsTheKeySignatureWithFewerSigns) {
  for (const auto& r : rows("tonic", 24)) {
    const int pc = std::stoi(r[1]);
    const size_t scale = std::stoul(r[2]);
    const Pitch p = spell_tonic(pc, scale);
    if (r[3] == "tie") {
      // Six sharps or six flats: the key whose major is F sharp / G flat takes the flats.
      EXPECT_EQ((scale == 1 ? pc + 3 : pc) % 12, 6) << pc << " " << scale;
      EXPECT_EQ(p.accidental, -1) << pc << " " << scale;
    } else {
      EXPECT_EQ(p.name(), r[3]) << pc << " " << scale;
    }
  }
}

struct Pinned {
  const char* symbol;
  const char* pcs;  // our reading, C first
  int bass;
  const char* why;
};

// Symbols whose reading here is fixed by the grammar and differs from the library's (or that it
// refuses); the oracle row is shown to differ, so the entry cannot go stale silently.
constexpr Pinned PINNED[] = {
    {"C2", "101000010000", 0, "2 is a sus2, not an added ninth"},
    {"C11", "101011010010", 0, "an eleventh keeps its third"},
    {"C7alt", "110110001010", 0, "alt is b9, #9 and b13 over a rootless fifth"},
    {"C5b9", "110010010000", 0, "5 before a modifier is no power chord"},
    {"CMaj7", "", 0, "only a bare leading M means major"},
    {"Cm6/9", "101100010100", 0, "m6/9 reads like m69"},
    {"C#b5", "100000010000", 0, "the signs cancel: a C power chord"},
    {"Cm(maj7)", "100100010001", 0, "brackets are dropped"},
    {"Cmmaj7", "100100010001", 0, "mmaj is the minor-major prefix"},
    {"C7b13", "100010011010", 0, "b13 keeps the fifth"},
    {"Cm13", "101101010110", 0, "a minor thirteenth keeps its eleventh"},
    {"C11sus4", "101001010010", 0, "a suspended eleventh leaves the 11 out"},
    {"Cm11b5", "101101100010", 0, "half-diminished eleventh"},
    {"Am7/F#", "100010110100", 6, "a bass outside the chord"},
    {"C/D", "101010010000", 2, "a bass outside the chord"},
    {"Bb/C", "101001000010", 0, "a bass outside the chord"},
};

TEST(LindellTonal, ChordSymbolsAgreeOrArePinned) {
  std::map<std::string, const Pinned*> pinned;
  for (const auto& p : PINNED) pinned[p.symbol] = &p;
  size_t agreed = 0;
  for (const auto& r : rows("chord", 60)) {
    const auto c = ChordSym::parse(r[1]);
    const auto it = pinned.find(r[1]);
    if (it != pinned.end()) {
      const Pinned& p = *it->second;
      if (std::string(p.pcs).empty()) {
        EXPECT_FALSE(c) << p.symbol << ": " << p.why;
        pinned.erase(it);
        continue;
      }
      ASSERT_TRUE(c) << p.symbol << ": " << c.error().message;
      EXPECT_EQ(digits(c->pc_mask()), p.pcs) << p.symbol << ": " << p.why;
      EXPECT_EQ(c->bass ? c->bass->pc() : c->root.pc(), p.bass) << p.symbol;
      EXPECT_TRUE(r[2] != p.pcs || (r[3] != std::to_string(p.bass))) << p.symbol << " agrees now; move it out of the pinned table";
      pinned.erase(it);
      continue;
    }
    ASSERT_NE(r[2], "refused") << r[1] << " needs a pinned reading";
    ASSERT_TRUE(c) << r[1] << ": " << c.error().message;
    EXPECT_EQ(digits(c->pc_mask()), r[2]) << r[1];
    EXPECT_EQ(std::to_string(c->bass ? c->bass->pc() : c->root.pc()), r[3]) << r[1];
    ++agreed;
  }
  EXPECT_TRUE(pinned.empty()) << pinned.begin()->first << " has no oracle row";
  EXPECT_GE(agreed, 50u);
}

TEST(LindellTonal, EnrichedTriadsAreTheKeysSeventhChords) {
  for (const auto& r : rows("keychord", 7 * 36)) {
    const Key k = key(r[1]);
    const auto triad = ChordSym::parse(r[3]);
    ASSERT_TRUE(triad) << r[3];
    const ChordSym seventh = enrich(*triad, k, 1);
    const std::string where = r[3] + " in " + r[1];
    if (k.scale == 2 && triad->has(5, 1)) {
      // The augmented triad of harmonic minor stays as it is.
      EXPECT_EQ(seventh.name(), triad->name()) << where;
      continue;
    }
    const auto theirs = ChordSym::parse(r[4]);
    if (theirs) EXPECT_EQ(digits(seventh.pc_mask()), digits(theirs->pc_mask())) << where << " gave " << seventh.name();
    if (!r[5].empty()) {
      std::string names;
      for (const auto& n : seventh.note_names()) names += (names.empty() ? "" : " ") + n;
      EXPECT_EQ(names, r[5]) << where;
    } else {
      // Harmonic minor, compared by pitch class: tonal's seventh chord notes.
      ASSERT_TRUE(theirs) << r[4];
    }
  }
}

// Degree, accidental and case of a numeral, its suffix set aside: tonal writes a minor chord as an
// upper-case numeral with "m", this system as a lower-case one.
std::string head_of(std::string_view numeral, bool tonal) {
  const auto h = roman_head(numeral);
  if (!h) return "?" + std::string(numeral);
  bool low = h->lower;
  if (tonal) {
    const std::string_view rest = h->rest;
    low = (rest.starts_with("m") && !rest.starts_with("maj")) || rest.starts_with("dim") || rest.starts_with("o");
  }
  return std::to_string(h->accidental) + "/" + std::to_string(h->degree) + (low ? "/lower" : "/upper");
}

TEST(LindellTonal, RomanNumeralsMatchAfterNormalising) {
  for (const auto& r : rows("roman", 12 * 19)) {
    const auto c = ChordSym::parse(r[2]);
    ASSERT_TRUE(c) << r[2];
    const std::string ours = roman_of(*c, key(r[1]));
    EXPECT_EQ(head_of(ours, false), head_of(r[3], true)) << r[2] << " in " << r[1] << ": " << ours << " vs " << r[3];
  }
}

TEST(LindellTonal, SecondaryDominantsPointAtTheirTargets) {
  for (const auto& r : rows("secondary", 12 * 10)) {
    const Key k = key(r[1]);
    const auto c = ChordSym::parse(r[2]);
    ASSERT_TRUE(c) << r[2];
    const Func f = classify(*c, k);
    if (r[3] == "I") {
      // The key's own dominant in a minor key comes from harmonic minor.
      EXPECT_EQ(f.describe(), "borrowed from Harmonic minor") << r[2] << " in " << r[1];
      continue;
    }
    ASSERT_EQ(f.kind, Func::Kind::secondary_dominant) << r[2] << " in " << r[1] << ": " << f.describe();
    ASSERT_TRUE(f.detail.starts_with("V7/")) << f.detail;
    std::string target = f.detail.substr(3);
    for (char& ch : target) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    std::string theirs = r[3];
    EXPECT_EQ(target, [&] {
      for (char& ch : theirs) ch = char(std::toupper(static_cast<unsigned char>(ch)));
      return theirs;
    }()) << r[2] << " in " << r[1];
  }
}

}  // namespace
