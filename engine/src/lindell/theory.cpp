// Pitches, keys, scales and note names.
#include "lindell/theory.h"

#include <algorithm>

#include "text/case.h"
#include "text/trim.h"

namespace plenvor::lindell::theory {
namespace {

// Indexed by Pitch::letter. The array also holds the closing zero, so a search must end at LETTERS
// + 7.
constexpr char LETTERS[] = "CDEFGAB";

constexpr uint8_t MAJOR[] = {0, 2, 4, 5, 7, 9, 11};
constexpr uint8_t MINOR[] = {0, 2, 3, 5, 7, 8, 10};
constexpr uint8_t HARMONIC[] = {0, 2, 3, 5, 7, 8, 11};
constexpr uint8_t MELODIC[] = {0, 2, 3, 5, 7, 9, 11};
constexpr uint8_t DORIAN[] = {0, 2, 3, 5, 7, 9, 10};
constexpr uint8_t PHRYGIAN[] = {0, 1, 3, 5, 7, 8, 10};
constexpr uint8_t LYDIAN[] = {0, 2, 4, 6, 7, 9, 11};
constexpr uint8_t MIXOLYDIAN[] = {0, 2, 4, 5, 7, 9, 10};
constexpr uint8_t MAJOR_PENT[] = {0, 2, 4, 7, 9};
constexpr uint8_t MINOR_PENT[] = {0, 3, 5, 7, 10};
constexpr uint8_t BLUES[] = {0, 3, 5, 6, 7, 10};
constexpr uint8_t LOCRIAN[] = {0, 1, 3, 5, 6, 8, 10};

// Both spelling tables are indexed by pitch class and hold {letter, accidental}: pitch class 6 is
// {3, 1}, F#, here and {4, -1}, Gb, in the flat table.
constexpr Pitch SHARP_SPELLING[12] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0},
                                      {3, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0}};
constexpr Pitch FLAT_SPELLING[12] = {{0, 0}, {1, -1}, {1, 0}, {2, -1}, {2, 0}, {3, 0},
                                     {4, -1}, {4, 0}, {5, -1}, {5, 0}, {6, -1}, {6, 0}};
constexpr const char* MIDI_NAMES[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

struct ScaleName {
  std::string_view text;
  size_t scale;
};
// The number is a row of SCALES, so the two tables must change together. The texts are lower case
// with spaces, the form scale_index brings its input to.
constexpr ScaleName SCALE_NAMES[] = {
    {"", 0},           {"maj", 0},          {"major", 0},           {"ionian", 0},
    {"m", 1},          {"min", 1},          {"minor", 1},           {"aeolian", 1},
    {"natural minor", 1},
    {"harmonic", 2},   {"harmonic minor", 2},
    {"melodic", 3},    {"melodic minor", 3},
    {"dorian", 4},     {"phrygian", 5},     {"lydian", 6},          {"mixolydian", 7},
    {"pentatonic", 8}, {"major pent", 8},   {"major pentatonic", 8},
    {"minor pent", 9}, {"minor pentatonic", 9},
    {"blues", 10},     {"locrian", 11},
};

// The second step lifts the negative remainder that C++ gives for negative input: -1 becomes 11.
int mod12(int v) { return ((v % 12) + 12) % 12; }

bool has_interval(size_t scale, int semitones) {
  const auto& iv = SCALES[std::min<size_t>(scale, 11)].intervals;
  return std::find(iv.begin(), iv.end(), semitones) != iv.end();
}

// The pitch class whose major key decides the spelling: the tonic, or its relative major for the
// scales with a minor third.
bool flat_reference(int pc, size_t scale) {
  // D minor (2) looks to F (5) and gets flats; E minor (4) looks to G (7) and gets sharps.
  const int ref = has_interval(scale, 3) ? mod12(pc + 3) : mod12(pc);
  return ref == 1 || ref == 3 || ref == 5 || ref == 6 || ref == 8 || ref == 10;
}

}  // namespace

// Key::scale and SCALE_NAMES refer to these rows by position, and the clamps to 11 rely on there
// being twelve. The intervals are views of the arrays above.
const ScaleDef SCALES[12] = {
    {"major", "Major", MAJOR},
    {"minor", "Minor", MINOR},
    {"harmonic minor", "Harmonic minor", HARMONIC},
    {"melodic minor", "Melodic minor", MELODIC},
    {"dorian", "Dorian", DORIAN},
    {"phrygian", "Phrygian", PHRYGIAN},
    {"lydian", "Lydian", LYDIAN},
    {"mixolydian", "Mixolydian", MIXOLYDIAN},
    {"major pentatonic", "Major pentatonic", MAJOR_PENT},
    {"minor pentatonic", "Minor pentatonic", MINOR_PENT},
    {"blues", "Blues", BLUES},
    {"locrian", "Locrian", LOCRIAN},
};

// The letter counts in either case, but a 'b' after it is always a flat, so "bb" is B flat.
std::optional<std::pair<Pitch, size_t>> Pitch::parse_prefix(std::string_view text) {
  if (text.empty()) return std::nullopt;
  char c = text[0];
  if (c >= 'a' && c <= 'g') c = char(c - 'a' + 'A');
  const char* at = std::find(LETTERS, LETTERS + 7, c);
  if (c == '\0' || at == LETTERS + 7) return std::nullopt;
  Pitch p{uint8_t(at - LETTERS), 0};
  size_t i = 1;
  int sum = 0;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    int sign = 0;
    size_t len = 0;
    if (rest[0] == '#') {
      sign = 1, len = 1;
    } else if (rest[0] == 'b') {
      sign = -1, len = 1;
    } else if (rest.starts_with("\u266F")) {
      // The sign takes three bytes in UTF-8, and the returned length counts bytes so that callers
      // can cut the text there.
      sign = 1, len = 3;
    } else if (rest.starts_with("\u266D")) {
      sign = -1, len = 3;
    } else {
      break;
    }
    sum += sign;
    i += len;
    // "C###" stops here with C## and 3 bytes taken, leaving the last '#' to the caller. Opposite
    // signs cancel, so "C#b" is a plain C.
    if (sum == 2 || sum == -2) break;
  }
  p.accidental = int8_t(sum);
  return std::pair{p, i};
}

std::optional<Pitch> Pitch::parse(std::string_view text) {
  const std::string_view t = text::trim(text);
  const auto p = parse_prefix(t);
  if (!p || p->second != t.size()) return std::nullopt;
  return p->first;
}

int Pitch::pc() const { return mod12(NATURAL_PC[letter % 7] + accidental); }

Pitch Pitch::up(int32_t steps, int32_t semitones) const {
  const int letter2 = ((int(letter) + steps) % 7 + 7) % 7;
  // The letter is settled first and the accidental makes up the difference. C up 2 letters and 3
  // semitones lands on E (4), so d is 11, which the next line turns into -1: Eb.
  const int d = mod12(semitones + pc() - NATURAL_PC[letter2]);
  return Pitch{uint8_t(letter2), int8_t(d <= 6 ? d : d - 12)};
}

std::string Pitch::name() const {
  std::string s(1, LETTERS[letter % 7]);
  if (accidental > 0) s.append(size_t(accidental), '#');
  if (accidental < 0) s.append(size_t(-accidental), 'b');
  return s;
}

// Returns a row of SCALES. The whole text must match after trimming, lower-casing and turning
// underscores into spaces, so "Harmonic_Minor" gives 2 and an empty text gives 0.
std::optional<size_t> scale_index(std::string_view text) {
  std::string t = text::to_lower(text::trim(text));
  std::replace(t.begin(), t.end(), '_', ' ');
  for (const auto& n : SCALE_NAMES)
    if (n.text == t) return n.scale;
  return std::nullopt;
}

Result<Key> Key::parse(std::string_view text) {
  const std::string_view t = text::trim(text);
  const auto p = Pitch::parse_prefix(t);
  if (!p) return Error{"'" + std::string(t) + "' is not a key (try \"A minor\", \"F# dorian\", \"Eb\")"};
  // The prefix has taken every accidental it could, so "Bbm" leaves "m" here and "F# dorian"
  // leaves "dorian".
  const std::string_view rest = text::trim(t.substr(p->second));
  std::optional<size_t> scale;
  if (rest.empty()) {
    scale = 0;
  } else if (rest == "m" || rest == "-" || rest == "min") {
    scale = 1;
  } else {
    scale = scale_index(rest);
  }
  if (!scale) {
    std::string names;
    for (const auto& s : SCALES) names += (names.empty() ? "" : ", ") + std::string(s.name);
    return Error{"unknown scale '" + std::string(rest) + "'. Scales: " + names};
  }
  return Key{std::min<size_t>(*scale, 11), p->first};
}

std::string Key::name() const { return tonic.name() + " " + std::string(SCALES[scale].name); }

uint16_t Key::mask() const {
  uint16_t m = 0;
  // Wrapping folds the scale into one octave: in A minor the third is 9 + 3 = 12, which sets bit 0
  // for C.
  for (uint8_t i : SCALES[scale].intervals) m |= uint16_t(1u << mod12(tonic.pc() + i));
  return m;
}

// Goes by the thirds alone, so dorian, phrygian, locrian, the minor pentatonic and blues count as
// minor too.
bool Key::is_minor() const { return has_interval(scale, 3) && !has_interval(scale, 4); }

Pitch spell_pc(int pc, bool flats) { return flats ? FLAT_SPELLING[mod12(pc)] : SHARP_SPELLING[mod12(pc)]; }

// The scale can change the spelling of one pitch class: 1 is Db in major (reference 1) but C# in
// minor (reference 4).
Pitch spell_tonic(int pc, size_t scale) { return spell_pc(pc, flat_reference(pc, std::min<size_t>(scale, 11))); }

bool prefers_flats(const Key& key) {
  // The tonic's own accidental outranks the table: F# major stays with sharps although its pitch
  // class, 6, is a flat reference.
  if (key.tonic.accidental < 0) return true;
  if (key.tonic.accidental > 0) return false;
  return flat_reference(key.tonic.pc(), key.scale);
}

// Note 60 is C4, and note 0 is C-1.
std::string midi_name(uint8_t note) { return MIDI_NAMES[note % 12] + std::to_string(note / 12 - 1); }

std::string spelled_midi(uint8_t note, Pitch pitch) {
  // Taking off the spelled pitch leaves the C of the letter's octave, which can differ from the
  // sounding one: 60 as B# gives 48 and "B#3", 59 as Cb gives 60 and "Cb4".
  const int v = int(note) - (NATURAL_PC[pitch.letter % 7] + pitch.accidental);
  // Rounds down for negative values as well, where plain division would round towards zero.
  const int octave = (v >= 0 ? v / 12 : -((-v + 11) / 12)) - 1;
  return pitch.name() + std::to_string(octave);
}

}  // namespace plenvor::lindell::theory
