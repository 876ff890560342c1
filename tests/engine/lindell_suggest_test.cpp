// Next-chord suggestions: scores from root motion, function, resolutions, common tones and the
// genre's moves in the built-in progressions; harmonic functions; chord arguments.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "lindell/suggest.h"

namespace {

using namespace plenvor::lindell;
using suggest::Function;
using theory::ChordSym;
using theory::Key;

Key key(std::string_view text) { return *Key::parse(text); }
ChordSym chord(std::string_view text) { return *ChordSym::parse(text); }

// A set in a genre no built-in progression has, so no genre term applies.
library::SetDef plain_set() {
  auto r = library::parse_sets(
      "@ Plain | polka | happy | C | piano | Diatonic triads.\n"
      "main: I ii iii IV V vi vii\u00B0\n"
      "colour: bVII iv bVI II7 V7\n");
  return r->front();
}

const suggest::Suggestion* find(const std::vector<suggest::Suggestion>& all, const std::string& name) {
  for (const auto& s : all)
    if (s.chord.name() == name) return &s;
  return nullptr;
}

double rounded(double v) { return std::round(v * 100) / 100; }

TEST(LindellSuggest, ScoresAfterADominantSeventhWithoutGenreMoves) {
  const auto all = suggest::suggest(plain_set(), key("C"), chord("G7"), 12);
  // Raw scores worked out from the tables: root motion + function move + bonuses + 0.05 per
  // common pitch class, colour chords 0.12 less. G7 itself is not offered.
  const struct {
    const char* name;
    double raw;
    const char* reason;
  } expected[] = {
      {"C", 1.0 + 0.45 + 0.6 + 0.05, "the dominant resolves"},
      {"Em", 0.7 + 0.45 + 0.1, "root down a third"},
      {"Am", 0.6 + 0.45 + 0.2, "deceptive: V to vi"},
      {"B\u00B0", 0.45 + 0 + 0.15, "root up a third"},
      {"Dm", 0.5 - 0.1 + 0.1, "root up a fifth (plagal)"},
      {"F", 0.55 - 0.1 + 0.05, "root down a step"},
      {"G", 0.25 + 0 + 0.15, "same root, new colour"},
      {"Fm", 0.55 - 0.1 + 0.05 - 0.12, "root down a step"},
      {"Bb", 0.45 - 0.1 + 0.1 - 0.12, "root up a third"},
      {"D7", 0.5 - 0.1 + 0.05 - 0.12, "root up a fifth (plagal)"},
      {"Ab", 0.35 - 0.1 - 0.12, "root up a half step"},
  };
  ASSERT_EQ(all.size(), std::size(expected));
  EXPECT_EQ(find(all, "G7"), nullptr);
  const double best = expected[0].raw;
  for (const auto& e : expected) {
    const auto* s = find(all, e.name);
    ASSERT_NE(s, nullptr) << e.name;
    EXPECT_DOUBLE_EQ(s->score, rounded(e.raw / best)) << e.name;
    EXPECT_EQ(s->reason, e.reason) << e.name;
  }
  EXPECT_EQ(all[0].chord.name(), "C");
  EXPECT_EQ(all[0].score, 1.0);
  EXPECT_EQ(find(all, "Fm")->index, 8u);
  EXPECT_EQ(find(all, "Em")->index, 2u);
  // Best first; Em and Am score exactly alike and keep the candidates' order.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].score, all[i].score);
  EXPECT_EQ(all[1].chord.name(), "Em");
  EXPECT_EQ(all[2].chord.name(), "Am");
}

TEST(LindellSuggest, CountsResolutionsAndTheDeceptiveBonus) {
  const auto set = plain_set();
  EXPECT_EQ(suggest::suggest(set, key("C"), chord("G7"), 0).size(), 1u);
  const auto three = suggest::suggest(set, key("C"), chord("G7"), 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].chord.name(), "C");
  EXPECT_EQ(three[1].chord.name(), "Em");
  EXPECT_EQ(three[2].chord.name(), "Am");

  // A plain triad does not resolve like a dominant seventh.
  const auto after_g = suggest::suggest(set, key("C"), chord("G"), 12);
  EXPECT_EQ(find(after_g, "C")->reason, "root down a fifth");
  EXPECT_EQ(find(after_g, "G"), nullptr);
  EXPECT_EQ(find(after_g, "G7")->reason, "same root, new colour");
  // The same root over another bass is a new chord.
  EXPECT_EQ(find(suggest::suggest(set, key("C"), chord("G/B"), 12), "G")->reason, "same root, new colour");

  const auto after_dim = suggest::suggest(set, key("C"), chord("Bdim"), 12);
  EXPECT_EQ(find(after_dim, "C")->reason, "the diminished chord resolves up a half step");
  // Em, down a fifth with B in common, still leads: 1.0 + 0.45 + 0.05 against 0.35 + 0.45 + 0.6.
  EXPECT_EQ(after_dim[0].chord.name(), "Em");
  EXPECT_DOUBLE_EQ(find(after_dim, "C")->score, rounded(1.4 / 1.5));
  EXPECT_EQ(find(after_dim, "Am")->reason, "deceptive: V to vi");

  // A key with a minor third and no major third has no deceptive move; the major key does.
  for (const auto& s : suggest::suggest(set, key("A minor"), chord("E7"), 12)) EXPECT_NE(s.reason, "deceptive: V to vi");
  EXPECT_EQ(find(suggest::suggest(set, key("A"), chord("E7"), 12), "F#m")->reason, "deceptive: V to vi");
}

// Shares of root moves between degrees in the built-in progressions of a genre.
std::map<std::pair<int, int>, double> shares(const std::string& genre) {
  std::map<std::pair<int, int>, int> pairs;
  std::map<int, int> from;
  for (const auto& p : library::progressions()) {
    if (library::norm(p.genre) != library::norm(genre)) continue;
    const auto chords = p.in_key();
    for (size_t i = 0; i < chords.size(); ++i) {
      const int a = (chords[i].first.root.pc() - p.key.tonic.pc() + 12) % 12;
      const int b = (chords[(i + 1) % chords.size()].first.root.pc() - p.key.tonic.pc() + 12) % 12;
      if (a == b) continue;
      ++pairs[{a, b}];
      ++from[a];
    }
  }
  std::map<std::pair<int, int>, double> out;
  for (const auto& [k, n] : pairs) out[k] = double(n) / from[k.first];
  return out;
}

TEST(LindellSuggest, GenreMovesFromTheBuiltInProgressions) {
  const library::SetDef& pop = *library::find_set("pop");
  const auto share = shares(pop.genre);
  ASSERT_FALSE(share.empty());
  const Key c = key("C");
  const ChordSym last = chord("G");
  const auto all = suggest::suggest(pop, c, last, 12);
  const auto common = [&](const ChordSym& x) { return 0.05 * std::popcount(unsigned(x.pc_mask() & last.pc_mask())); };
  const auto share_of = [&](int to) {
    const auto it = share.find({7, to});
    return it == share.end() ? 0.0 : it->second;
  };
  // I after V: down a fifth, dominant to tonic, the genre's share of V to I.
  const ChordSym& tonic = find(all, "Cadd9")->chord;
  const double raw_tonic = 1.0 + 0.45 + common(tonic) + 0.8 * share_of(0);
  // vi after V: up a step, dominant to tonic, deceptive, the genre's share of V to vi.
  const ChordSym& six = find(all, "Am7")->chord;
  const double raw_six = 0.6 + 0.45 + 0.2 + common(six) + 0.8 * share_of(9);
  double best = 0;
  for (const auto& s : all) best = std::max(best, s.score);
  EXPECT_EQ(best, 1.0);
  const double ratio = find(all, "Am7")->score / find(all, "Cadd9")->score;
  EXPECT_NEAR(ratio, raw_six / raw_tonic, 0.02);
  EXPECT_EQ(find(all, "Cadd9")->reason, share_of(0) >= 0.25 ? "a genre staple" : "root down a fifth");
  EXPECT_EQ(find(all, "Am7")->reason, share_of(9) >= 0.25 ? "a genre staple" : "deceptive: V to vi");
  // A genre with moves changes the scores against the same chords with none.
  library::SetDef polka = pop;
  polka.genre = "polka";
  const auto plain = suggest::suggest(polka, c, last, 12);
  EXPECT_NE(find(plain, "Am7")->score / find(plain, "Cadd9")->score, ratio);
}

TEST(LindellSuggest, FunctionsAndChordArguments) {
  const struct {
    const char* chord;
    const char* key;
    Function f;
  } cases[] = {
      {"F#m7b5", "C", Function::other},      {"B\u00B0", "C", Function::dominant}, {"Bb", "C", Function::subdominant},
      {"Bb", "C minor", Function::dominant}, {"E7", "C", Function::dominant},      {"Em", "C", Function::tonic},
      {"Bdim7", "C", Function::dominant},    {"Bm7b5", "C", Function::dominant},   {"Db", "C", Function::subdominant},
      {"Eb", "C", Function::tonic},          {"Ab", "C", Function::subdominant},  {"A", "C", Function::tonic},
      {"C#dim", "C", Function::dominant},    {"Dm7", "C", Function::subdominant},  {"C", "C", Function::tonic},
  };
  for (const auto& c : cases) EXPECT_EQ(suggest::function(chord(c.chord), key(c.key)), c.f) << c.chord << " in " << c.key;

  EXPECT_EQ(suggest::chord_arg("ii7", key("C"))->name(), "Dm7");
  EXPECT_EQ(suggest::chord_arg("bVII", key("C"))->name(), "Bb");
  EXPECT_EQ(suggest::chord_arg("Cmaj7", key("A minor"))->name(), "Cmaj7");
  const auto bad = suggest::chord_arg("xyz", key("C"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "'xyz' does not start with a note name (A-G)");
  EXPECT_EQ(suggest::chord_arg("Cxyz", key("C")).error().message, "can't read 'xyz' in 'Cxyz'");
}

}  // namespace
