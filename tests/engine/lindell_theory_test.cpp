// Pitches, keys, chord symbols and their canonical names: the rules' worked examples as tables.
#include <gtest/gtest.h>

#include "lindell/theory.h"

namespace {

using namespace plenvor::lindell::theory;

// Writes tones as "1 b3 5" in the order given. It does not sort, so comparisons through it also
// check the order of the tones.
std::string tones_text(const std::vector<Tone>& tones) {
  std::string s;
  for (Tone t : tones) {
    if (!s.empty()) s += ' ';
    // A natural tone takes the second branch with a count of zero, which gives an empty string and
    // so no sign.
    s += t.alteration > 0 ? std::string(size_t(t.alteration), '#') : std::string(size_t(-t.alteration), 'b');
    s += std::to_string(t.degree);
  }
  return s;
}

// Reads the notation that tones_text writes, keeping order and repeats so that tests can pass in
// unsorted lists. The text may hold only spaces, signs and digits, with no space at the end, since
// nothing else moves i forward.
std::vector<Tone> tones_of(std::string_view text) {
  std::vector<Tone> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    int alt = 0;
    // Signs add up, so "bb7" gives degree 7 with alteration -2.
    for (; i < text.size() && (text[i] == 'b' || text[i] == '#'); ++i) alt += text[i] == '#' ? 1 : -1;
    int degree = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) degree = degree * 10 + (text[i] - '0');
    out.push_back({uint8_t(degree), int8_t(alt)});
  }
  return out;
}

// Dereferences without a check, so it is only for texts that are known to parse.
Key key(std::string_view text) { return *Key::parse(text); }
// A symbol that does not parse is recorded as a failure, and an empty chord is returned so that
// the calling test can run on. The error is read only when there is one.
ChordSym chord(std::string_view text) {
  auto c = ChordSym::parse(text);
  EXPECT_TRUE(c.ok()) << text << ": " << (c.ok() ? "" : c.error().message);
  return c.ok() ? *c : ChordSym{};
}

// The limit of two applies to the running sum, not to the number of signs. "C###" stops after two
// sharps, while "g#b#x" takes three signs because their sum never passes one.
TEST(LindellPitch, PrefixesTakeAtMostTwoSignsAndCancelMixedOnes) {
  const struct {
    const char* text;
    const char* name;
    size_t bytes;
  } cases[] = {
      {"C#b", "C", 3},   {"C##", "C##", 3},  {"C###", "C##", 3}, {"E\u266D", "Eb", 4}, {"F\u266F7", "F#", 4},
      {"a", "A", 1},     {"bb", "Bb", 2},    {"Abm", "Ab", 2},   {"Cbbb", "Cbb", 3},   {"g#b#x", "G#", 4},
  };
  for (const auto& c : cases) {
    const auto p = Pitch::parse_prefix(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->first.name(), c.name) << c.text;
    EXPECT_EQ(p->second, c.bytes) << c.text;
  }
  // The prefix reader does not skip leading spaces; Pitch::parse trims both ends.
  for (const char* bad : {"", "H", "x", "#C", " C"}) EXPECT_FALSE(Pitch::parse_prefix(bad)) << bad;
  // Pitch::parse needs the whole text to be a pitch, and the third sharp is left over.
  EXPECT_FALSE(Pitch::parse("C###"));
  EXPECT_EQ(Pitch::parse("  Db \t")->name(), "Db");
  // Pitch classes wrap at both ends: Cb is 0 - 1, giving 11, and B# is 11 + 1, giving 0.
  EXPECT_EQ(Pitch::parse("Cb")->pc(), 11);
  EXPECT_EQ(Pitch::parse("B#")->pc(), 0);
}

TEST(LindellPitch, UpSpellsOnTheLetterAndWrapsTheAccidental) {
  const Pitch c{0, 0}, b{6, 0};
  // The first argument counts letters, the second semitones, and the accidental makes up the
  // difference. Two letters above C is E, 4 semitones up; asking for 3 flattens it to Eb.
  EXPECT_EQ(c.up(2, 3).name(), "Eb");
  EXPECT_EQ(c.up(2, 4).name(), "E");
  EXPECT_EQ(b.up(1, 1).name(), "C");
  EXPECT_EQ(c.up(0, 7).name(), "Cbbbbb");  // seven semitones up on C itself: five flats
  EXPECT_EQ(c.up(-1, -1).name(), "B");
  // The start is G#, pitch class 8. One letter down is F and one semitone down is 7, two above F
  // natural, hence the double sharp.
  EXPECT_EQ(Pitch({4, 1}).up(-1, -1).name(), "F##");
}

TEST(LindellKey, ParsesScaleNamesAndReportsBothFailures) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"Am", "A minor"},           {"A-", "A minor"},          {"A min", "A minor"},
      {"A minor", "A minor"},      {"AM", "A minor"},          {"A m", "A minor"},
      {"A", "A major"},            {"A maj", "A major"},       {"Abm", "Ab minor"},
      {"Bbminor", "Bb minor"},     {"C harmonic", "C harmonic minor"},
      {"C pentatonic", "C major pentatonic"},                  {"G ionian", "G major"},
      {" f# Dorian ", "F# dorian"}, {"D Harmonic_Minor", "D harmonic minor"},
      {"E\u266D minor pent", "Eb minor pentatonic"},           {"B locrian", "B locrian"},
      {"C natural minor", "C minor"},                          {"G blues", "G blues"},
  };
  // Scale names are matched without regard to case, so "AM" is A minor, although the chord suffix
  // "M" means major. No scale name at all means major, a bare "pentatonic" is the major one, and
  // an underscore counts as a space.
  for (const auto& c : cases) {
    const auto k = Key::parse(c.text);
    ASSERT_TRUE(k) << c.text << ": " << k.error().message;
    EXPECT_EQ(k->name(), c.name) << c.text;
  }
  // The names stand in the order of the scale numbers used below: major is 0, minor 1, dorian 4,
  // major pentatonic 8 and locrian 11.
  const std::string scales =
      "Scales: major, minor, harmonic minor, melodic minor, dorian, phrygian, lydian, mixolydian, major pentatonic, "
      "minor pentatonic, blues, locrian";
  const struct {
    const char* text;
    std::string message;
  } failures[] = {
      {"C naturalminor", "unknown scale 'naturalminor'. " + scales},
      {"C natural  minor", "unknown scale 'natural  minor'. " + scales},
      {"X minor", "'X minor' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")"},
      {"", "'' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")"},
  };
  // A good tonic with an unreadable scale lists the scales, while a missing tonic reports the
  // whole text. Inner spaces are not collapsed, so "natural  minor" with two spaces fails although
  // one space reads.
  for (const auto& f : failures) {
    const auto k = Key::parse(f.text);
    ASSERT_FALSE(k) << f.text;
    EXPECT_EQ(k.error().message, f.message);
  }
  // A key can be built directly from a scale number and a pitch; here 8 is major pentatonic and
  // {2, -1} is the letter E with one flat.
  EXPECT_EQ((Key{8, Pitch{2, -1}}).name(), "Eb major pentatonic");
  // Relative keys hold the same pitch classes, so the mask cannot tell them apart.
  EXPECT_EQ(key("A minor").mask(), key("C major").mask());
  EXPECT_TRUE(key("D dorian").is_minor());
  EXPECT_TRUE(key("D blues").is_minor());
  EXPECT_FALSE(key("G mixolydian").is_minor());
}

TEST(LindellKey, TonicsAndAccidentalPreferenceFollowTheMajorOrRelativeMajor) {
  const struct {
    int pc;
    size_t scale;
    const char* name;
  } cases[] = {{6, 0, "Gb"}, {6, 1, "F#"}, {8, 1, "G#"}, {8, 0, "Ab"}, {3, 1, "Eb"}, {1, 4, "C#"},
               {11, 0, "B"}, {11, 11, "B"}, {10, 1, "Bb"}, {10, 7, "Bb"}, {1, 0, "Db"}, {1, 1, "C#"},
               {6, 6, "Gb"}, {6, 8, "Gb"}, {6, 40, "F#"}};
  // Minor scales borrow the spelling of their relative major, three semitones up. Pitch class 6 in
  // minor looks to A major, a sharp key, and becomes F#, while in major it is Gb. Scale number 40
  // is past the end of the list and must still give a name.
  for (const auto& c : cases) EXPECT_EQ(spell_tonic(c.pc, c.scale).name(), c.name) << c.pc << " " << c.scale;

  // D dorian has no accidentals of its own but counts as flat, because it is treated like D minor,
  // whose relative major is F.
  for (const char* k : {"F major", "D minor", "G minor", "C minor", "F minor", "D dorian", "Eb major", "Bb lydian"})
    EXPECT_TRUE(prefers_flats(key(k))) << k;
  // The written tonic matters here: F# major stays sharp, although spell_tonic would name the same
  // pitch class Gb.
  for (const char* k : {"C major", "A minor", "E minor", "B minor", "F# major", "C# minor"})
    EXPECT_FALSE(prefers_flats(key(k))) << k;
}

TEST(LindellKey, NoteNamesCarryTheOctaveOfTheLetter) {
  EXPECT_EQ(midi_name(60), "C4");
  EXPECT_EQ(midi_name(0), "C-1");
  // Without a pitch to spell it, a black key gets a fixed name, here the flat one.
  EXPECT_EQ(midi_name(63), "Eb4");
  EXPECT_EQ(midi_name(127), "G9");
  // The octave is that of the natural letter, found by removing the accidental first. 60 as B# is
  // B natural at 59, which lies in octave 3; 59 as Cb is C natural at 60, in octave 4.
  EXPECT_EQ(spelled_midi(60, *Pitch::parse("B#")), "B#3");
  EXPECT_EQ(spelled_midi(59, *Pitch::parse("Cb")), "Cb4");
  // Removing the sharp gives -1, below the lowest MIDI note. The octave division has to round down
  // to reach -2; rounding toward zero would give -1.
  EXPECT_EQ(spelled_midi(0, *Pitch::parse("B#")), "B#-2");
  EXPECT_EQ(spelled_midi(1, *Pitch::parse("Dbb")), "Dbb-1");
  EXPECT_EQ(spelled_midi(127, *Pitch::parse("G")), "G9");
}

TEST(LindellChord, SuffixGrammarGivesTheTones) {
  const struct {
    const char* suffix;
    // The expected tones are in sorted order, by degree and then by alteration, so b9 comes before
    // #9.
    const char* tones;
  } cases[] = {
      {"", "1 3 5"},         {"m", "1 b3 5"},          {"7", "1 3 5 b7"},           {"maj7", "1 3 5 7"},
      {"m7b5", "1 b3 b5 b7"}, {"\u00F8", "1 b3 b5 b7"}, {"dim7", "1 b3 b5 bb7"},     {"\u00B07", "1 b3 b5 bb7"},
      {"+", "1 3 #5"},       {"aug", "1 3 #5"},        {"2", "1 2 5"},              {"sus2", "1 2 5"},
      {"m4", "1 4 5"},       {"69", "1 3 5 6 9"},      {"6/9", "1 3 5 6 9"},        {"11", "1 3 5 b7 9 11"},
      {"13", "1 3 5 b7 9 13"}, {"m13", "1 b3 5 b7 9 11 13"}, {"11sus4", "1 4 5 b7 9"},
      {"7alt", "1 3 b7 b9 #9 b13"}, {"alt", "1 3 b7 b9 #9 b13"}, {"13b9", "1 3 5 b7 b9 13"},
      {"add13", "1 3 5 6"},  {"7add13", "1 3 5 b7 13"}, {"mmaj", "1 b3 5 7"},       {"mM7", "1 b3 5 7"},
      {"dimmaj7", "1 b3 b5 7"}, {"7(b9,#11)", "1 3 5 b7 b9 #11"}, {"M", "1 3 5"},   {"5b9", "1 3 5 b9"},
      {"5", "1 5"},          {"5no3", "1 5"},          {"5add2", "1 5 9"},          {"5add11", "1 5 11"},
      {"M7", "1 3 5 7"},     {"mMaj7", "1 b3 5 7"},    {"m(maj7)", "1 b3 5 7"},     {"mmaj7", "1 b3 5 7"},
      {"7omit5", "1 3 b7"},  {"7no5", "1 3 b7"},       {"\u0394", "1 3 5"},         {"\u03947", "1 3 5 7"},
      {"^9", "1 3 5 7 9"},   {"\u22127", "1 b3 5 b7"}, {"min7", "1 b3 5 b7"},       {"mi7", "1 b3 5 b7"},
      {"dom7", "1 3 5 b7"},  {"o7", "1 b3 b5 bb7"},    {"-7", "1 b3 5 b7"},         {"m7\u266D5", "1 b3 b5 b7"},
      {"7\u266F9", "1 3 5 b7 #9"}, {"add9", "1 3 5 9"}, {"madd9", "1 b3 5 9"},      {"maj9", "1 3 5 7 9"},
      {"m11", "1 b3 5 b7 9 11"}, {"9sus4", "1 4 5 b7 9"}, {"7sus", "1 4 5 b7"},     {"sus2sus4", "1 4 5"},
      {"7b5", "1 3 b5 b7"},  {"7#5", "1 3 #5 b7"},     {"+7", "1 3 #5 b7"},         {"+maj7", "1 3 #5 7"},
      {"alt7", "1 3 b7 b9 #9 b13"}, {"altb5", "1 3 b5 b7 b9 #9 b13"}, {"6add9", "1 3 5 6 9"},
      {"maj7add#11", "1 3 5 7 #11"}, {"7addb9", "1 3 5 b7 b9"}, {"9#11", "1 3 5 b7 9 #11"},
      {"m7omit3", "1 5 b7"}, {"dim", "1 b3 b5"},      {"m6", "1 b3 5 6"},          {"mmaj9", "1 b3 5 7 9"},
  };
  // Several rows are easy to break. "13" leaves out the 11 but "m13" keeps it. "add13" on a triad
  // becomes a 6, yet stays 13 once a seventh is present. A later sus replaces an earlier one, and
  // "7alt" has no fifth unless "altb5" adds one.
  for (const auto& c : cases) {
    const auto t = parse_suffix(c.suffix);
    // Stops before the dereference below when the suffix was refused.
    ASSERT_TRUE(t) << c.suffix << ": " << t.error().message;
    EXPECT_EQ(tones_text(*t), c.tones) << "'" << c.suffix << "'";
  }
}

TEST(LindellChord, ParseFailuresNameWhatCouldNotBeRead) {
  const struct {
    const char* text;
    // The message quotes what was left when reading stopped. "CMaj7" leaves "aj7" because the
    // capital M alone was taken as major, and "C7,9" reports "79" because the comma has already
    // been dropped.
    const char* message;
  } cases[] = {
      {"", "empty chord symbol"},
      {"   ", "empty chord symbol"},
      {"H7", "'H7' does not start with a note name (A-G)"},
      {"C/x", "can't read '/x' in 'C/x'"},
      {"C/E7", "can't read the bass note 'E7'"},
      {"C7/", "can't read '/' in 'C7/'"},
      {"CMaj7", "can't read 'aj7' in 'CMaj7'"},
      {"CMA7", "can't read 'A7' in 'CMA7'"},
      {"C7,9", "can't read '79' in 'C7,9'"},
      {"Csus24", "can't read '4' in 'Csus24'"},
      {"C10", "can't read '10' in 'C10'"},
      {"C12", "can't read '12' in 'C12'"},
      {"C15", "can't read '15' in 'C15'"},
      {"C57", "can't read '57' in 'C57'"},
      {"C5add13", "can't read 'add13' in 'C5add13'"},
      {"Cxyz", "can't read 'xyz' in 'Cxyz'"},
  };
  for (const auto& c : cases) {
    const auto r = ChordSym::parse(c.text);
    // The failure must be certain before error() is read.
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(LindellChord, RootsBassesAndSuffixesAsWritten) {
  const struct {
    const char* text;
    const char* name;
    // The suffix stays as written, including Unicode signs, while the root is normalised to ASCII.
    // The exception is "6/9", stored as "69" so that its slash cannot be taken for a bass.
    const char* suffix;
    const char* tones;
  } cases[] = {
      {"C6/9", "C69", "69", "1 3 5 6 9"},
      {"C6/9/E", "C69/E", "69", "1 3 5 6 9"},
      {"Cmaj7 / B", "Cmaj7/B", "maj7", "1 3 5 7"},
      {"C#b5", "C5", "5", "1 5"},
      {"Cbb5", "Cbb5", "5", "1 5"},
      {"  Am7/f# ", "Am7/F#", "m7", "1 b3 5 b7"},
      {"G\u266D7\u266F9", "Gb7\u266F9", "7\u266F9", "1 3 5 b7 #9"},
      {"Bb\u00F8", "Bb\u00F8", "\u00F8", "1 b3 b5 b7"},
      {"C/C", "C/C", "", "1 3 5"},
      {"B\u266D13(\u266F11)", "Bb13(\u266F11)", "13(\u266F11)", "1 3 5 b7 9 #11 13"},
  };
  // The root takes its signs first: in "C#b5" they cancel and leave a plain C with the suffix "5",
  // a power chord rather than a flat fifth. A bass equal to the root, as in "C/C", is still kept
  // in the name.
  for (const auto& c : cases) {
    const ChordSym s = chord(c.text);
    EXPECT_EQ(s.name(), c.name) << c.text;
    EXPECT_EQ(s.suffix, c.suffix) << c.text;
    EXPECT_EQ(tones_text(s.tones), c.tones) << c.text;
  }
  EXPECT_EQ(chord("C6/9/E").bass->name(), "E");
}

TEST(LindellChord, CanonicalSuffixesNameToneSets) {
  const struct {
    const char* tones;
    const char* suffix;
  } cases[] = {
      {"1 3 5", ""},              {"1 b3 b5", "\u00B0"},       {"1 b3 b5 bb7", "\u00B07"},  {"1 3 #5", "+"},
      {"1 3 #5 b7", "7#5"},       {"1 3 #5 7", "maj7#5"},      {"1 3 5 6 9", "6/9"},        {"1 b3 5 6 9", "m6/9"},
      {"1 3 5 b7 9 11", "9add11"}, {"1 b3 5 b7 9 11", "m11"},  {"1 b3 5 b7 11", "m7add11"},   {"1 3 5 7 9 13", "maj13"},
      {"1 b3 5 7", "mMaj7"},      {"1 b3 b5 7", "mMaj7b5"},      {"1 b3 b5 bb7 9", "\u00B07add9"},
      {"1 3 5 #11", "#11"},       {"1 3 5 b9", "b9"},          {"1 3 5 9", "add9"},         {"1 5 9", "add9"},
      {"1 3 9", "add9no5"},       {"1 3", "no5"},                 {"1 b3", "mno5"},            {"1 5", "5"},
      {"1 3 5 b7 b9 #9", "7b9#9"}, {"1 3 b7 b9 #9 b13", "7alt"}, {"1 4 5 b7 9 13", "13sus4"}, {"1 4 b7", "7sus4no5"},
      {"1 3 5 b7 9 13", "13"},    {"1 3 4 5", ""},             {"1 b3 #5", "m"},            {"1 3 #5 6", "+"},
      {"1 3 #5 b9", "+b9"},       {"1 b3 b5 b7", "m7b5"},      {"1 b3 b5 b7 9", "m9b5"},    {"1 b3 b5 b7 11", "m7b5add11"},
      {"1 3 b5 b7", "7b5"},       {"1 3 b5 #5 b7", "7b5#5"},   {"1 2 5 7 11", "maj7sus2add11"}, {"1 4 5", "sus4"},
      {"1 b3 5 6", "m6"},         {"1 3 5 6", "6"},            {"1 b3 5 b7 9 11 13", "m13"}, {"1 3 5 b7 b9 13", "13b9"},
      {"1 b3 5 9", "madd9"},      {"1 3 5 11", "add11"},       {"1 3 5 7 #11", "maj7#11"},  {"1 b3 5 7 9", "mMaj9"},
  };
  // Naming can lose tones. "1 3 4 5" gets the empty suffix of a major triad, "1 b3 #5" becomes a
  // plain "m", and "1 5 9" shares "add9" with "1 3 5 9". Code that needs the exact tones must keep
  // them instead of reading them back from a name.
  for (const auto& c : cases) EXPECT_EQ(canonical_suffix(tones_of(c.tones)), c.suffix) << c.tones;
  // Built chords carry the canonical suffix, sorted and without repeats.
  const ChordSym c = chord("C").with_tones(tones_of("5 3 1 b7 3"));
  // with_tones keeps the root and replaces the suffix, so adding the b7 turns C into C7.
  EXPECT_EQ(c.name(), "C7");
  EXPECT_EQ(tones_text(c.tones), "1 3 5 b7");
}

TEST(LindellChord, SpellingPitchClassesAndTheCompactForm) {
  const auto names = [](const ChordSym& c) {
    std::string s;
    for (const auto& n : c.note_names()) s += (s.empty() ? "" : " ") + n;
    return s;
  };
  // Letters follow the degrees, even where a simpler name exists. The b7 of Gb must be on F, so
  // pitch class 4 is written Fb, and the #9 falls on A.
  EXPECT_EQ(names(chord("Gb7#9")), "Gb Bb Db Fb A");
  EXPECT_EQ(names(chord("E+")), "E G# B#");
  // A bass outside the chord is put in front of its notes.
  EXPECT_EQ(names(chord("Am7/F#")), "F# A C E G");
  // A bass that is already a chord tone leaves the note names in chord order.
  EXPECT_EQ(names(chord("C7/Bb")), "C E G Bb");
  EXPECT_EQ(names(chord("Bdim7")), "B D F Ab");

  EXPECT_EQ(chord("Am7/F#").pcs(), (std::vector<uint8_t>{6, 9, 0, 4, 7}));
  // Unlike note_names(), pcs() always starts with the bass, and drops its second appearance: E, 4,
  // comes first and is missing after the 0.
  EXPECT_EQ(chord("C7/E").pcs(), (std::vector<uint8_t>{4, 0, 7, 10}));
  // Extensions fold into one octave: the 9 sets bit 2 and the 13 sets bit 9.
  EXPECT_EQ(chord("C13").pc_mask(), (1u << 0) | (1u << 4) | (1u << 7) | (1u << 10) | (1u << 2) | (1u << 9));
  EXPECT_TRUE(chord("G7").is_dominant());
  EXPECT_FALSE(chord("Gmaj7").is_dominant());
  EXPECT_TRUE(chord("Bm7b5").is_diminished());
  EXPECT_TRUE(chord("C7b9").has(9, -1));

  // The compact form holds at most eight tones in fixed arrays, with the unused places set to
  // zero.
  const auto rt = chord("C7b9/E").rt();
  EXPECT_EQ(rt.slash, 1);
  EXPECT_EQ(rt.root, 0);
  EXPECT_EQ(rt.bass, 4);
  EXPECT_EQ(rt.count, 5);
  // Semitones count up from the root without folding, so the b9 is 14 - 1 = 13. Alterations are
  // relative to the major scale, which is why the plain b7 carries -1.
  const uint8_t semis[8] = {0, 4, 7, 10, 13, 0, 0, 0}, degrees[8] = {1, 3, 5, 7, 9, 0, 0, 0};
  const int8_t alters[8] = {0, 0, 0, -1, -1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(rt.semis[i], semis[i]) << i;
    EXPECT_EQ(rt.degree[i], degrees[i]) << i;
    EXPECT_EQ(rt.alter[i], alters[i]) << i;
  }
  const auto same = chord("Am7/A").rt();
  // A bass equal to the root does not count as a slash, but the bass field still holds the root's
  // pitch class, 9.
  EXPECT_EQ(same.slash, 0);
  EXPECT_EQ(same.bass, 9);
  // Only eight tones travel.
  ChordSym big = chord("C").with_tones(tones_of("1 3 5 6 7 9 #11 13 b13"));
  // Nine tones go in and are sorted first, so the highest, the 13, is the one left out.
  EXPECT_EQ(big.rt().count, 8);
  EXPECT_EQ(big.rt().semis[7], 20);  // the b13, before the 13 in tone order
}

}  // namespace

namespace {

// Hostile chord text: pieces of the grammar, stray bytes and cut UTF-8 sequences in random order.
// Nothing may crash, and every chord that reads names itself in a way that reads back the same.
TEST(LindellChord, HostileTextNeverCrashesAndNamesReadBack) {
  const char* pieces[] = {"C", "b", "#", "\u266F", "\u266D", "m", "maj", "M", "7", "9", "11", "13", "6/9", "/",
                          "E", "sus", "add", "alt", "dim", "\u00F8", "\u00B0", "+", "-", "(", ")", ",", " ",
                          "no", "omit", "5", "2", "4", "x", "\xE2\x99", "\xFF", "\xC3", "mi", "dom", "aug", "^",
                          "\u0394", "\u2212", "I", "V", "v", "i", ":"};
  // A fixed seed makes the texts the same on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  // Advances the seed and returns the new value. Unsigned arithmetic wraps, which the generator
  // relies on.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const Key c_major = *Key::parse("C");
  size_t read = 0;
  for (int n = 0; n < 20000; ++n) {
    // The empty root lets a text start with any piece, which covers symbols without a note name.
    const char* roots[] = {"C", "Eb", "g#", "B", "F\u266F", ""};
    std::string text = roots[next() % std::size(roots)];
    const size_t count = next() % 7;
    for (size_t i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
    (void)Key::parse(text);
    (void)parse_roman(text, c_major);
    const auto chord = ChordSym::parse(text);
    // Refusal is a valid outcome here; only chords that read have to survive the trip through
    // their name.
    if (!chord) continue;
    ++read;
    const auto again = ChordSym::parse(chord->name());
    ASSERT_TRUE(again) << text << " named " << chord->name();
    // Tones must match exactly, but the root is compared by pitch class and the bass only by its
    // presence. The calls that follow have no expected result and are made only to show that they
    // cope with such chords.
    EXPECT_EQ(again->tones, chord->tones) << text;
    EXPECT_EQ(again->root.pc(), chord->root.pc()) << text;
    EXPECT_EQ(again->bass.has_value(), chord->bass.has_value()) << text;
    (void)chord->rt();
    (void)enrich(*chord, c_major, 3);
    (void)classify(*chord, c_major);
    (void)roman_of(*chord, c_major);
  }
  // Guards the loop itself: a parser that refused nearly everything would otherwise pass without
  // any name being checked.
  EXPECT_GT(read, 1000u);
}

}  // namespace

namespace {

// Every chord quality the grammar reads, on all twelve roots (flat and sharp spellings): the name a
// computed chord gets reads back as the same pitch classes. A suffix that starts with an accidental
// is named in parentheses ("C(b5)"), which would otherwise read as part of the root.
TEST(LindellChord, EveryQualityOnEveryRootNamesItselfBack) {
  const char* qualities[] = {
      "",       "m",      "5",       "6",       "m6",      "69",      "m69",     "7",       "maj7",   "m7",
      "mMaj7",  "m7b5",   "dim",     "dim7",    "+",       "7#5",     "maj7#5",  "7b5",     "sus2",   "sus4",
      "7sus4",  "9sus4",  "13sus4",  "add9",    "madd9",   "add11",   "9",       "maj9",    "m9",     "mMaj9",
      "11",     "m11",    "maj11",   "13",      "m13",     "maj13",   "7b9",     "7#9",     "7#11",   "7b13",
      "7b9#9",  "13b9",   "9#11",    "7alt",    "b5",      "#11",     "b9",      "b13",     "#9",     "maj7#11",
      "m9b5",   "dimmaj7", "7no5",   "mno5",    "dim7add9", "+b9",    "m11b5",   "7b5#5",   "add9no5", "maj7b5",
      "6add11", "m7add11", "9add11", "7sus2",   "mMaj11",  "m13b5",   "7b5b9",   "7#5#9",   "maj9#11", "13#11",
      "7add13", "m7b5add11", "maj7sus2add11", "7sus4no5", "no5",
  };
  // Eighteen spellings cover the twelve pitch classes, with Cb added as a root whose pitch class
  // wraps below zero.
  const char* roots[] = {"C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb", "B", "Cb"};
  size_t checked = 0, same = 0;
  for (const char* q : qualities) {
    for (const char* r : roots) {
      // Without the parentheses, "C" followed by "b5" would read as the root Cb with the suffix
      // "5".
      const ChordSym written = chord(std::string(r) + (q[0] == 'b' || q[0] == '#' ? "(" + std::string(q) + ")" : q));
      // Setting the same tones again swaps the written suffix for the canonical one, which is the
      // name under test.
      const ChordSym computed = written.with_tones(written.tones);
      const auto back = ChordSym::parse(computed.name());
      ++checked;
      ASSERT_TRUE(back.ok()) << computed.name();
      // Sound is compared, not spelling: the mask treats a 6 and a 13 as the same bit.
      EXPECT_EQ(back->pc_mask(), written.pc_mask()) << r << q << " named " << computed.name();
      EXPECT_EQ(back->root.pc(), written.root.pc()) << r << q << " named " << computed.name();
      same += back->pc_mask() == written.pc_mask() && back->root.pc() == written.root.pc();
    }
  }
  // The checks inside the loop do not stop it, so one run reports each combination that differs.
  EXPECT_EQ(same, checked);
  // canonical_suffix gives a bare "b5"; the parentheses are added when the name is built. For Bb
  // with a b9, leaving them out would give "Bbb9", which reads as B double flat with a 9.
  EXPECT_EQ(chord("C").with_tones(tones_of("1 3 b5")).name(), "C(b5)");
  EXPECT_EQ(chord("C").with_tones(tones_of("1 3 5 #11")).name(), "C(#11)");
  EXPECT_EQ(chord("Bb").with_tones(tones_of("1 3 5 b9")).name(), "Bb(b9)");
  EXPECT_EQ(tones_text(chord("C(b5)").tones), "1 3 b5");
}

}  // namespace
