// The chord library: its two line formats and their messages, names, lookup and search.
#include <gtest/gtest.h>

#include <thread>

#include "lindell/library.h"

namespace {

using namespace plenvor::lindell;
using namespace plenvor::lindell::library;

// Returns an empty string when the text parses, so a row that should fail but does not shows up as
// a mismatch with its expected message.
std::string set_error(const std::string& text) {
  const auto r = parse_sets(text);
  return r ? "" : r.error().message;
}
std::string prog_error(const std::string& text) {
  const auto r = parse_progressions(text);
  return r ? "" : r.error().message;
}

// A complete body of seven main and five colour chords, which leaves the header or an appended
// line as the thing under test. The final newline lets a further line follow directly.
const std::string SET_BODY = "main: I ii iii IV V vi vii\xC2\xB0\ncolour: bIII bVI bVII II III\n";

TEST(LindellLibrary, SetTextMessages) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"# sets\n\n@ A | b | c | C | piano\n" + SET_BODY, "sets.txt line 3: a set header has 6 fields"},
      {"@ A | b | c | X major | piano | about\n" + SET_BODY,
       "sets.txt line 1: 'X major' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")"},
      {"main: I ii\n", "sets.txt line 1: chords before a set header"},
      {"@ A | b | c | C | piano | about\nI ii iii\n", "sets.txt line 2: expected main:, colour: or rich:"},
      {"@ A | b | c | C | piano | about\nMAIN: I ii iii IV V vi vii\n", "sets.txt line 2: unknown line 'MAIN'"},
      {"@ A | b | c | C | piano | about\nmain: I ii iii IV V vi x7\n",
       "sets.txt line 2: 'x7' is not a Roman numeral chord"},
      {"@ A | b | c | C | piano | about\nmain: I ii iii IV V vi\ncolour: I I I I I\n",
       "set 'A' needs 7 main and 5 colour chords"},
      {"@ A | b | c | C | piano | about\n" + SET_BODY + "rich: I ii iii\n", "set 'A' needs 7 main and 5 colour chords"},
      {"@ A | b | c | C | piano | about\n" + SET_BODY + "@ B | b | c | C | piano | about\n",
       "set 'B' needs 7 main and 5 colour chords"},
  };
  for (const auto& c : cases) EXPECT_EQ(set_error(c.text), c.message) << c.text;
}

// Genre and moods are lowered and the moods split at spaces, while the name keeps its case. Both
// "colour" and "color" are accepted as labels.
TEST(LindellLibrary, SetLinesAreReadAsWritten) {
  const auto r = parse_sets(
      "  @ My Set | Future Bass | Dreamy  WARM | F# dorian | Stab | Lifted. \n"
      "main: I ii iii IV V vi vii\n"
      "main: i9 !ii7 bIIImaj9 iv9 v9 !!bVImaj7 bVIImaj9\n"
      "color: IV9 i11 v11 bVImaj9 bVII6/9\n");
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->size(), 1u);
  const SetDef& s = r->front();
  EXPECT_EQ(s.name, "My Set");
  EXPECT_EQ(s.genre, "future bass");
  EXPECT_EQ(s.moods, (std::vector<std::string>{"dreamy", "warm"}));
  EXPECT_EQ(s.key.name(), "F# dorian");
  EXPECT_EQ(s.producer->name, "piano");  // names are matched exactly
  EXPECT_EQ(s.about, "Lifted.");
  EXPECT_EQ(s.main[1], "!ii7");  // the second main line replaced the first
  // One or more leading exclamation marks flag a chord as chromatic, here at indexes 1 and 5. The
  // stored text keeps the marks, and chords() reads past them.
  EXPECT_EQ(s.chromatic, (std::vector<bool>{false, true, false, false, false, true, false}));
  EXPECT_EQ(s.colour.size(), 5u);
  EXPECT_TRUE(s.rich.empty());
  EXPECT_EQ(s.id(), "my-set");
  const SetChords c = s.chords();
  // The second degree above F# is G#, so "!ii7" becomes G#m7.
  EXPECT_EQ(c.main[1].name(), "G#m7");
  EXPECT_EQ(c.main[5].name(), "Dmaj7");
  EXPECT_EQ(c.colour[4].name(), "E69");
  // The lookup neither folds case nor trims, and an unknown name falls back to piano instead of
  // failing.
  EXPECT_EQ(producer("stab").name, "stab");
  EXPECT_EQ(producer("Stab").name, "piano");
  EXPECT_EQ(producer(" stab").name, "piano");
}

// The length is split off at the last colon, so I:2:3 leaves "I:2" as the chord, and the complaint
// is about ":2". Nothing may follow the number, and an empty length is an error. An unknown rhythm
// is refused, unlike an unknown producer in a set.
TEST(LindellLibrary, ProgressionTextMessagesAndLengths) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"A | pop | happy | C | whole | I:2:3 | x", "progressions.txt line 1: can't read ':2' in 'I:2'"},
      {"A | pop | happy | C | whole | I:x | x", "progressions.txt line 1: bad length in 'I:x'"},
      {"A | pop | happy | C | whole | I: | x", "progressions.txt line 1: bad length in 'I:'"},
      {"A | pop | happy | C | whole | I:2x | x", "progressions.txt line 1: bad length in 'I:2x'"},
      {"# c\nA | pop | happy | C | whole | I", "progressions.txt line 2: 6 fields, expected 7"},
      {"A | pop | happy | C | whole | I | x | y", "progressions.txt line 1: 8 fields, expected 7"},
      {"A | pop | happy | C | waltz | I | x", "progressions.txt line 1: unknown rhythm 'waltz'"},
      {"A | pop | happy | C dorianish | whole | I | x",
       "progressions.txt line 1: unknown scale 'dorianish'. Scales: major, minor, harmonic minor, melodic minor, "
       "dorian, phrygian, lydian, mixolydian, major pentatonic, minor pentatonic, blues, locrian"},
      {"A | pop | happy | C | whole | I ii-7 | x", "progressions.txt line 1: can't read '-7' in 'ii-7'"},
  };
  for (const auto& c : cases) EXPECT_EQ(prog_error(c.text), c.message) << c.text;

  const auto r = parse_progressions("A | Lo-Fi | Sad  Warm | Eb | Deep stab | I:-1 V7:2.5 vi:+1.5 IV |  One.  \n"
                                    "B | pop | happy | C | Held |  | Empty.\n");
  ASSERT_TRUE(r) << r.error().message;
  const ProgDef& p = r->front();
  EXPECT_EQ(p.genre, "lo-fi");
  EXPECT_EQ(p.moods, (std::vector<std::string>{"sad", "warm"}));
  EXPECT_EQ(p.rhythm, &RHYTHMS[6]);
  // A missing length means 4, as for IV, and signed lengths are taken as written, including -1.
  EXPECT_EQ(p.chords, (std::vector<std::pair<std::string, double>>{{"I", -1}, {"V7", 2.5}, {"vi", 1.5}, {"IV", 4}}));
  EXPECT_EQ(p.about, "One.");
  EXPECT_EQ(p.numerals(), "I V7 vi IV");
  const auto chords = p.in_key();
  ASSERT_EQ(chords.size(), 4u);
  EXPECT_EQ(chords[1].first.name(), "Bb7");
  // The key passed in replaces the progression's own: V7 is Bb7 in Eb and E7 in A minor.
  EXPECT_EQ(p.in_key(*theory::Key::parse("A minor"))[1].first.name(), "E7");
  // An empty chord field is accepted and gives a progression without chords.
  EXPECT_TRUE((*r)[1].chords.empty());
  EXPECT_EQ((*r)[1].rhythm, &RHYTHMS[0]);
}

// A slug lowers letters, accented ones included, and turns each run of other characters into one
// hyphen, with none left at the ends. Norm instead folds spellings of a genre together, so "r b"
// and "RnB" both become "r&b".
TEST(LindellLibrary, SlugNormAndRhythmNames) {
  const struct {
    const char* text;
    const char* slug;
  } slugs[] = {{"Deep House", "deep-house"}, {"R&B", "r-b"},           {"Line Clich\u00E9", "line-clich\u00E9"},
               {"EDM Anthem!", "edm-anthem"}, {"  --A__b--  ", "a-b"},  {"\u00C9T\u00C9 2", "\u00E9t\u00E9-2"},
               {"", ""},                      {"Lo-fi ii-V-I", "lo-fi-ii-v-i"}};
  for (const auto& s : slugs) EXPECT_EQ(slug(s.text), s.slug) << s.text;
  const struct {
    const char* text;
    const char* norm;
  } norms[] = {{"R&B", "r&b"},         {"r b", "r&b"},       {"RnB", "r&b"},         {"Lo-Fi", "lo fi"},
               {"lofi", "lo fi"},      {"lo_fi", "lo fi"},   {"Neo-Soul", "neo soul"}, {"  Future   Bass ", "future bass"},
               {"city\tpop", "city pop"}};
  for (const auto& n : norms) EXPECT_EQ(norm(n.text), n.norm) << n.text;
  // The result points into RHYTHMS, so entries are identified by address and reordering that table
  // breaks these indexes. A short form such as "AFRO" finds the same entry as its full slug.
  EXPECT_EQ(rhythm("Deep stab"), &RHYTHMS[6]);
  EXPECT_EQ(rhythm("held"), &RHYTHMS[0]);
  EXPECT_EQ(rhythm("AFRO"), &RHYTHMS[11]);
  EXPECT_EQ(rhythm("afro-3-3-2"), &RHYTHMS[11]);
  EXPECT_EQ(rhythm("waltz"), nullptr);
}

// Collects names in library order, so the expected lists below depend on the order of the sets as
// well as on their content.
std::vector<std::string> matching_sets(std::optional<std::string_view> genre, std::optional<std::string_view> mood,
                                       std::optional<std::string_view> query) {
  std::vector<std::string> out;
  for (const auto& s : sets())
    if (s.matches(genre, mood, query)) out.push_back(s.name);
  return out;
}

// Lookup ignores case and accepts slugs. "house" gives Deep House although Classic House also
// matches that genre, and empty text gives Deep House too, whereas an unknown word gives null.
TEST(LindellLibrary, FindersAndSearchOverTheBuiltInLibrary) {
  const struct {
    const char* text;
    const char* name;
  } finds[] = {{"Deep House", "Deep House"}, {"deep-house", "Deep House"}, {"house", "Deep House"},
               {"edm", "EDM Anthem"},        {"techno", "Phrygian Night"}, {"", "Deep House"},
               {"RnB", "R&B"},               {"lofi", "Lo-fi"},            {"Future-Bass", "Future Bass"}};
  for (const auto& f : finds) {
    const SetDef* s = find_set(f.text);
    ASSERT_NE(s, nullptr) << f.text;
    EXPECT_EQ(s->name, f.name) << f.text;
  }
  EXPECT_EQ(find_set("polka"), nullptr);
  ASSERT_NE(find_progression("ragtime circle"), nullptr);
  EXPECT_EQ(find_progression("Ragtime Circle")->numerals(), "III7 VI7 II7 V7 I");
  EXPECT_EQ(find_progression("seven-three")->numerals(), "vii\u00F87 III7#9 vi9 II9 ii9 V13");
  EXPECT_EQ(find_progression("line clich\u00E9")->name, "Line Clich\u00E9");
  EXPECT_EQ(find_progression("garage")->name, "Organ Garage");  // by name only, never by genre
  EXPECT_EQ(find_progression("nope"), nullptr);

  EXPECT_EQ(matching_sets("house", {}, {}), (std::vector<std::string>{"Deep House", "Classic House"}));
  // Part of a genre is enough for a set, while a progression needs the whole genre.
  EXPECT_EQ(matching_sets("deep", {}, {}), (std::vector<std::string>{"Deep House"}));
  EXPECT_EQ(matching_sets("lofi", {}, {}), (std::vector<std::string>{"Lo-fi"}));
  EXPECT_EQ(matching_sets({}, "Dark", {}).size(), 10u);
  EXPECT_EQ(matching_sets({}, {}, "piano ballad"), (std::vector<std::string>{"Pop Ballad", "Sad Piano"}));
  EXPECT_EQ(matching_sets({}, {}, "Phrygian TECHNO"), (std::vector<std::string>{"Phrygian Night"}));
  // An empty string filters nothing, just like an absent value.
  EXPECT_EQ(matching_sets("", "", "").size(), sets().size());
  // The filters are combined: two sets match "house", but adding "sad" leaves none.
  EXPECT_TRUE(matching_sets("house", "sad", {}).empty());

  const ProgDef& ragtime = *find_progression("Ragtime Circle");
  // The words of a query may be found in different fields: VI7 is among the numerals and "circle"
  // is in the name.
  EXPECT_TRUE(ragtime.matches("JAZZ", "happy", "VI7 circle"));
  EXPECT_FALSE(ragtime.matches("jaz", {}, {}));  // no partial genres for progressions
  EXPECT_FALSE(ragtime.matches({}, "sad", {}));
  EXPECT_FALSE(ragtime.matches({}, {}, "bVII"));

  const auto g = genres();
  EXPECT_TRUE(std::is_sorted(g.begin(), g.end()));
  // Comparing neighbours is enough to rule out duplicates because the list is sorted.
  EXPECT_EQ(std::adjacent_find(g.begin(), g.end()), g.end());
  EXPECT_EQ(g.front(), "afrobeats");
}

TEST(LindellLibrary, SetChordsUseRichChordsOrOneTensionMore) {
  for (const auto& s : sets()) {
    const SetChords c = s.chords();
    // The sizes are asserted before the loop below indexes the lists.
    ASSERT_EQ(c.main.size(), 7u) << s.name;
    ASSERT_EQ(c.colour.size(), 5u) << s.name;
    ASSERT_EQ(c.rich.size(), 7u) << s.name;
    for (size_t i = 0; i < 7; ++i) {
      // Rock is expected to use its own rich line, read in its key. The other sets are expected to
      // get their main chords with one tone added, so another set given a rich line needs a place
      // in this condition.
      const auto expected = s.name == "Rock" ? *theory::parse_roman(s.rich[i], s.key) : theory::enrich(c.main[i], s.key, 1);
      EXPECT_EQ(c.rich[i].name(), expected.name()) << s.name << " " << i;
    }
  }
  const SetDef& rock = *find_set("rock");
  EXPECT_EQ(rock.chords().rich[0].name(), "Eadd9");
  // In another key the numerals follow it.
  const SetChords in_g = find_set("pop")->chords(*theory::Key::parse("G"));
  EXPECT_EQ(in_g.main[0].name(), "Gadd9");
  EXPECT_EQ(in_g.colour[4].name(), "A");
  EXPECT_EQ(richer(*theory::ChordSym::parse("Dm"), *theory::Key::parse("C")).name(), "Dm7");
  // The numeral names the chord's place in the key and the function names its role, so D7 in C is
  // II7 and also V7/V.
  const auto [numeral, func] = func_json(*theory::ChordSym::parse("D7"), *theory::Key::parse("C"));
  EXPECT_EQ(numeral, "II7");
  EXPECT_EQ(func.describe(), "secondary dominant V7/V");
}

TEST(LindellLibrary, ListsAreParsedOnceAndSharedAcrossThreads) {
  const std::vector<SetDef>* seen[4] = {};
  const std::vector<ProgDef>* progs[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes its own array slot, so no lock is needed. The index is captured by value
  // because the loop variable changes while the threads start.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &sets(), progs[i] = &progressions(); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    // Equal addresses show that the threads were given one shared list and not copies with equal
    // content.
    EXPECT_EQ(seen[i], &sets());
    EXPECT_EQ(progs[i], &progressions());
  }
  // These totals change with the library. The processor test also expects 31 sets.
  EXPECT_EQ(sets().size(), 31u);
  EXPECT_EQ(progressions().size(), 146u);
}

}  // namespace
