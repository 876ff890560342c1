// Colour levels, added tensions, classification, Roman numerals and voiced note names.
#include <gtest/gtest.h>

#include "lindell/theory.h"

namespace {

using namespace plenvor::lindell::theory;

// The parse result is dereferenced unchecked, so the text must name a key that the parser accepts.
Key key(std::string_view text) { return *Key::parse(text); }
// A chord that fails to parse is recorded as a non-fatal failure and replaced by a default
// ChordSym, so the remaining rows of the caller's table still run.
ChordSym chord(std::string_view text) {
  auto c = ChordSym::parse(text);
  EXPECT_TRUE(c.ok()) << text;
  return c.ok() ? *c : ChordSym{};
}
// Writes each tone as its degree behind one sign per half step of alteration, in stored order, so
// {7, -1} gives b7. Degrees above 7 are not folded down, which lets a test tell a 13 from a 6
// where the chord's name does not.
std::string tones_text(const ChordSym& c) {
  std::string s;
  for (Tone t : c.tones) {
    if (!s.empty()) s += ' ';
    // An alteration of zero takes the second branch and yields an empty string.
    s += t.alteration > 0 ? std::string(size_t(t.alteration), '#') : std::string(size_t(-t.alteration), 'b');
    s += std::to_string(t.degree);
  }
  return s;
}

// Level 0 reduces to the triad, level 1 stops at the seventh or sixth, level 2 leaves the chord as
// it is, and levels 3 and 4 add one and two tones. Thus C13 becomes C7 at level 1, and C becomes
// Cmaj7 at 3 and Cmaj9 at 4. Suspended and power chords keep their shape, and a level past the
// end, such as 200, acts like 4.
TEST(LindellHarmony, ComplexityLevelsStripOrEnrich) {
  const Key c = key("C");
  const struct {
    const char* chord;
    uint8_t level;
    const char* name;
  } cases[] = {
      {"Cmaj7", 0, "C"},     {"Cm7b5", 0, "C\u00B0"}, {"C13", 1, "C7"},        {"Cadd9", 0, "C"},
      {"Cadd9", 1, "C"},     {"C7sus4", 1, "C7sus4"}, {"C5", 0, "C5"},         {"Csus2", 0, "Csus2"},
      {"C69", 2, "C69"},     {"C69", 3, "C6/9"},      {"C", 3, "Cmaj7"},       {"C", 4, "Cmaj9"},
      {"C", 200, "Cmaj9"},   {"C13", 2, "C13"},       {"C7", 0, "C"},          {"Cm6", 1, "Cm6"},
      {"C6/9", 1, "C6"},
  };
  // The level is widened for the message because a uint8_t would be streamed as a character.
  for (const auto& t : cases) EXPECT_EQ(complexity(chord(t.chord), c, t.level).name(), t.name) << t.chord << " " << int(t.level);
  // A sixth beside a seventh gives way at level 1.
  EXPECT_EQ(complexity(chord("C").with_tones({{1, 0}, {3, 0}, {5, 0}, {6, 0}, {7, -1}}), c, 1).name(), "C7");
  // The name C6/9 does not show the 13 added at level 3, so the tones are compared too.
  EXPECT_EQ(tones_text(complexity(chord("C69"), c, 3)), "1 3 5 6 9 13");
}

TEST(LindellHarmony, EnrichAddsSeventhsThenTensionsFromTheReferenceScale) {
  const struct {
    const char* key;
    const char* chord;
    // How many tones to add to those present: G7 with 2 gains the ninth and thirteenth and becomes
    // G13. C with 3 passes over the eleventh and ends at Cmaj13, while F takes its #11. Caug and
    // Cdim7 stay unchanged. A power chord receives the key's third even at 0, and C5 gains nothing
    // more at 3.
    size_t count;
    const char* name;
  } cases[] = {
      {"C", "C", 1, "Cmaj7"},          {"C", "C", 2, "Cmaj9"},         {"C", "C", 3, "Cmaj13"},
      {"C", "F", 3, "Fmaj9#11"},       {"C", "G7", 2, "G13"},          {"C", "Dm", 2, "Dm9"},
      {"C", "Bdim", 2, "Bm7b5add11"},  {"C", "Bb", 1, "Bbmaj7"},       {"C", "Cm", 1, "Cm7"},
      {"C", "C#m", 1, "C#m7"},         {"C", "E", 2, "Emaj9"},         {"C", "Csus2", 2, "Cmaj7sus2add11"},
      {"C", "C6", 2, "C6/9"},          {"C", "Caug", 3, "Caug"},       {"C", "Cdim7", 2, "Cdim7"},
      {"A harmonic minor", "G#dim", 1, "G#\u00B07"}, {"A harmonic minor", "Am", 1, "AmMaj7"},
      {"A harmonic minor", "E7", 2, "E7b9b13"},      {"C", "D5", 1, "Dm"},
      {"C", "C5", 0, "C"},             {"C", "C5", 3, "C"},            {"C minor", "C5", 1, "Cm"},
      {"C", "Cadd9", 2, "Cmaj13"},     {"C", "C", 0, "C"},             {"C", "G", 3, "G13"},
      {"C", "Caug7", 1, "C9#5"},
  };
  for (const auto& t : cases)
    EXPECT_EQ(enrich(chord(t.chord), key(t.key), t.count).name(), t.name) << t.chord << " x" << t.count << " in " << t.key;
  EXPECT_EQ(tones_text(enrich(chord("C6"), key("C"), 2)), "1 3 5 6 9 13");
}

TEST(LindellHarmony, ClassifyExplainsChordsOutsideTheKey) {
  const struct {
    const char* key;
    const char* chord;
    // Where several scales hold a chord, one is named by precedence: Bb fits both C Mixolydian and
    // C Minor and reads Mixolydian, and Ab fits Minor and Phrygian and reads Minor. The triad D is
    // borrowed from Lydian, but D7 is a dominant although it fits Lydian as well. A substitute's
    // target is spelled one letter below its root, so G#9 points to F##, written ##IV, where Ab7
    // points to V.
    const char* text;
  } cases[] = {
      {"C", "C", "in key"},
      {"C", "Dm7", "in key"},
      {"C", "D", "borrowed from Lydian"},
      {"C", "Bb", "borrowed from Mixolydian"},
      {"C", "Gm", "borrowed from Mixolydian"},
      {"C", "Fm", "borrowed from Minor"},
      {"C", "Ab", "borrowed from Minor"},
      {"C", "Eb", "borrowed from Minor"},
      {"C", "Cm", "borrowed from Minor"},
      {"C", "Db", "borrowed from Phrygian"},
      {"C", "Bbm", "borrowed from Phrygian"},
      {"C", "Gmaj7", "borrowed from Lydian"},
      {"C", "G+", "borrowed from Harmonic minor"},
      {"C", "D7", "secondary dominant V7/V"},
      {"C", "E", "secondary dominant V/vi"},
      {"C", "A7", "secondary dominant V7/ii"},
      {"C", "C7", "secondary dominant V7/IV"},
      {"C", "Db7", "secondary dominant subV7/I"},
      {"C", "Ab7", "secondary dominant subV7/V"},
      {"C", "C#dim", "passing diminished vii\u00B07/ii"},
      {"C", "C#dim7", "passing diminished vii\u00B07/ii"},
      {"C", "F#m7b5", "passing diminished vii\u00B07/V"},
      {"C", "G7#9", "secondary dominant V7"},
      {"C", "G7#11", "secondary dominant V7"},
      {"C", "F#", "chromatic colour"},
      {"C", "Caug", "chromatic colour"},
      {"C", "A#dim", "chromatic colour"},
      {"C", "Ebm", "chromatic colour"},
      {"C", "G#9", "secondary dominant subV7/##IV"},
      {"C", "F#7", "secondary dominant subV7/#III"},
      {"A minor", "E", "borrowed from Harmonic minor"},
      {"A minor", "E7", "borrowed from Harmonic minor"},
      {"A minor", "D", "borrowed from Dorian"},
      {"A minor", "A", "borrowed from Major"},
      {"A minor", "D7", "secondary dominant V7/bVII"},
      {"A minor", "B7", "secondary dominant V7/v"},
      {"A minor", "G#dim", "passing diminished vii\u00B07/i"},
      {"C major pentatonic", "E7", "secondary dominant V7/VI"},
  };
  for (const auto& t : cases) EXPECT_EQ(classify(chord(t.chord), key(t.key)).describe(), t.text) << t.chord << " in " << t.key;
  // A major seventh on the dominant is no dominant: the candidate scales explain it.
  EXPECT_EQ(classify(chord("Cmaj7"), key("F")).describe(), "borrowed from Lydian");
}

TEST(LindellHarmony, RomanHeadsMatchOneCaseAtATime) {
  const struct {
    const char* text;
    int degree, accidental;
    bool lower;
    const char* rest;
  } cases[] = {
      {"Ii", 1, 0, false, "i"},   {"bVII7", 7, -1, false, "7"}, {"#iv\u00B0", 4, 1, true, "\u00B0"},
      {"vi", 6, 0, true, ""},     {"\u266DIII", 3, -1, false, ""}, {"IVmaj7", 4, 0, false, "maj7"},
      {"viI", 6, 0, true, "I"},   {"bbII", 2, -2, false, ""},   {"iii7", 3, 0, true, "7"},
  };
  for (const auto& c : cases) {
    const auto h = roman_head(c.text);
    ASSERT_TRUE(h) << c.text;
    EXPECT_EQ(h->degree, c.degree) << c.text;
    EXPECT_EQ(h->accidental, c.accidental) << c.text;
    EXPECT_EQ(h->lower, c.lower) << c.text;
    EXPECT_EQ(h->rest, c.rest) << c.text;
  }
  // An accidental or a digit without a numeral is no head, and neither is empty text.
  for (const char* bad : {"", "x", "b", "7", "X"}) EXPECT_FALSE(roman_head(bad)) << bad;
}

// A slash introduces a bass note, so V/V is G over G and not a secondary dominant. A figure there
// counts degrees of the key, not of the chord: V/7 in Eb is Bb/D. The 9 of I6/9 belongs to the
// chord, and a further slash is needed for its bass, as in I6/9/3.
TEST(LindellHarmony, ParseRomanReadsNumeralsSuffixesAndBasses) {
  const struct {
    const char* key;
    const char* text;
    const char* name;
  } cases[] = {
      {"C", "V7", "G7"},          {"C", "vii\u00B0", "B\u00B0"}, {"C", "bVII", "Bb"},      {"C", "#iv\u00B0", "F#\u00B0"},
      {"C", "I/3", "C/E"},        {"C", "I/b3", "C/Eb"},       {"C", "V/V", "G/G"},        {"C", "IV/#4", "F/F#"},
      {"C", "I/E", "C/E"},        {"A minor", "ii", "Bm"},     {"A minor", "bIII", "C"},   {"C", "ii7", "Dm7"},
      {"C", "vi", "Am"},          {"C", "imaj7", "CmMaj7"},    {"C", "I6/9", "C69"},       {"C", "II-7", "D-7"},
      {"C", "iiø7", "Dø7"},       {"C", "iv6", "Fm6"},         {"C", "isus2", "Csus2"},    {"C", "i5", "C5"},
      {"C", "i+", "C+"},          {"C", "vo7", "Go7"},         {"C", "iiidim", "Edim"},    {"Eb", "V/7", "Bb/D"},
      {"C", "I/+3", "C/E"},       {"C", "I/vi", "C/A"},        {"C", "bII7/bb", "Db7/Bb"}, {"Ab", "#iv\u00B07", "D\u00B07"},
      {"F# minor", "bII", "G"},   {"C", " V7 / 5 ", "G7/G"},   {"C", "I6/9/3", "C69/E"},   {"C", "imaj9", "CmMaj9"},
  };
  for (const auto& c : cases) {
    const auto r = parse_roman(c.text, key(c.key));
    ASSERT_TRUE(r) << c.text << ": " << r.error().message;
    EXPECT_EQ(r->name(), c.name) << c.text << " in " << c.key;
  }
  const struct {
    const char* text;
    // The message quotes the part that could not be read, spaces included, followed by the whole
    // text. A minus after a lower-case numeral is refused, though II-7 is accepted.
    const char* message;
  } failures[] = {
      {"V7/", "can't read the bass '/' in 'V7/'"},
      {"x", "'x' is not a Roman numeral chord"},
      {"ii-7", "can't read '-7' in 'ii-7'"},
      {"I/8", "can't read the bass '/8' in 'I/8'"},
      {"I/ x", "can't read the bass '/ x' in 'I/ x'"},
      {"Vxyz", "can't read 'xyz' in 'Vxyz'"},
  };
  for (const auto& f : failures) {
    const auto r = parse_roman(f.text, key("C"));
    ASSERT_FALSE(r) << f.text;
    EXPECT_EQ(r.error().message, f.message);
  }
}

// The case of the numeral carries the minor third, so Cmin7 and D-7 lose their marking and read i7
// and ii7. The bass is written as an upper-case numeral, as in I/III for C/E.
TEST(LindellHarmony, RomanOfMeasuresAccidentalsFromTheMajorScale) {
  const struct {
    const char* key;
    const char* chord;
    const char* numeral;
  } cases[] = {
      {"C", "C", "I"},            {"C", "Dm", "ii"},          {"C", "G7", "V7"},         {"C", "Bdim", "viidim"},
      {"C", "Bm7b5", "vii\u00F87"}, {"C", "Bb", "bVII"},      {"C", "Db", "bII"},        {"C", "F#m7b5", "#iv\u00F87"},
      {"C", "C/E", "I/III"},      {"C", "Am7/G", "vi7/V"},    {"C", "Cmin7", "i7"},      {"C", "Cmmaj7", "imaj7"},
      {"C", "C#dim7", "#idim7"},  {"C", "E#", "#III"},        {"A minor", "C", "bIII"},  {"A minor", "G7", "bVII7"},
      {"A minor", "Em", "v"},     {"A minor", "Fm6", "bvi6"}, {"A minor", "A", "I"},     {"A minor", "Ab", "bI"},
      {"C", "D-7", "ii7"},        {"C", "Cmaj7/Bb", "Imaj7/bVII"},
  };
  for (const auto& c : cases) EXPECT_EQ(roman_of(chord(c.chord), key(c.key)), c.numeral) << c.chord << " in " << c.key;
  // Numerals read back to the same chord in every key.
  for (const char* k : {"C", "F# minor", "Db dorian", "B locrian"}) {
    for (const char* n : {"I", "ii7", "bIIImaj7", "#iv\u00F87", "V7/3", "bvi6", "viidim7"}) {
      const ChordSym c = *parse_roman(n, key(k));
      const auto again = parse_roman(roman_of(c, key(k)), key(k));
      ASSERT_TRUE(again) << n << " in " << k;
      // Names may differ after the round trip, so the sounding notes are compared. The root is
      // compared as well, because chords such as C6 and Am7 hold the same notes.
      EXPECT_EQ(again->pc_mask(), c.pc_mask()) << n << " in " << k;
      EXPECT_EQ(again->root, c.root) << n << " in " << k;
    }
  }
}

// Note 70 is spelled Bb, not A#, because it is the seventh of C7.
TEST(LindellHarmony, VoicedNamesSpellChordTonesThenFollowTheKey) {
  const std::vector<uint8_t> notes = {48, 60, 64, 67, 70};
  const auto c7 = chord("C7");
  const auto names = voiced_names(notes, c7, key("C"));
  EXPECT_EQ(names, (std::vector<std::string>{"C3", "C4", "E4", "G4", "Bb4"}));
  // None of these three notes belongs to C7, so the key alone decides between flats and sharps.
  const std::vector<uint8_t> outside = {61, 63, 66};
  for (const char* k : {"F", "D minor", "Eb major"})
    EXPECT_EQ(voiced_names(outside, c7, key(k)), (std::vector<std::string>{"Db4", "Eb4", "Gb4"})) << k;
  for (const char* k : {"C", "A minor", "F# major"})
    EXPECT_EQ(voiced_names(outside, c7, key(k)), (std::vector<std::string>{"C#4", "D#4", "F#4"})) << k;
  // The bass's spelling counts too, and a B sharp keeps its letter's octave.
  const std::vector<uint8_t> slash = {54, 60};
  // Note 60 is the third of G#7 and is spelled B#. Its letter lies below C4, which makes it B#3.
  EXPECT_EQ(voiced_names(slash, chord("G#7/F#"), key("C")), (std::vector<std::string>{"F#3", "B#3"}));
}

}  // namespace
