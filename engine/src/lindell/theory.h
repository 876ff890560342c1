// Music theory of the chord instrument: spelled pitches, keys and the twelve scales, chord symbols
// with their tones and canonical names, Roman numerals, and a chord's colour and function in a key.
// Everything here is a pure function of its arguments; none of it runs on the audio thread, which
// only copies the compact `voicing::Chord` made by `ChordSym::rt`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lindell/voicing.h"
#include "result/result.h"

namespace plenvor::lindell::theory {

// Natural pitch classes of the letters C D E F G A B, and the major scale's steps above a tonic.
inline constexpr int NATURAL_PC[7] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr int MAJOR_STEPS[7] = {0, 2, 4, 5, 7, 9, 11};

// A pitch without octave, spelled: a letter (0 C .. 6 B) and an accidental in semitones.
struct Pitch {
  uint8_t letter = 0;
  int8_t accidental = 0;

  // The pitch at the start of `text` and the bytes it took (at most a double sharp or flat; "♯"
  // and "♭" count like "#" and "b").
  static std::optional<std::pair<Pitch, size_t>> parse_prefix(std::string_view text);
  // The pitch when the whole trimmed text is one.
  static std::optional<Pitch> parse(std::string_view text);

  int pc() const;
  // `semitones` above this pitch, spelled on the letter `steps` letters above this one's.
  Pitch up(int32_t steps, int32_t semitones) const;
  std::string name() const;

  bool operator==(const Pitch&) const = default;
};

struct ScaleDef {
  std::string_view name;   // lower case, as keys are written
  std::string_view label;  // capitalised, for display
  std::span<const uint8_t> intervals;
};

extern const ScaleDef SCALES[12];

struct Key {
  size_t scale = 0;  // row of SCALES, at most 11
  Pitch tonic;

  static Result<Key> parse(std::string_view text);
  std::string name() const;
  uint16_t mask() const;  // bit n: pitch class n is in the scale
  bool is_minor() const;

  bool operator==(const Key&) const = default;
};

std::optional<size_t> scale_index(std::string_view text);

// The tonic of a key given only as a pitch class: flats for the keys whose major (or relative
// major) is written with flats.
Pitch spell_tonic(int pc, size_t scale);
// Whether a key writes the notes outside its chords with flats.
bool prefers_flats(const Key& key);
// The spelling of a pitch class from the flat or the sharp table.
Pitch spell_pc(int pc, bool flats);

std::string midi_name(uint8_t note);
std::string spelled_midi(uint8_t note, Pitch pitch);

// One chord tone: a degree above the root (1..13) and its alteration against the major scale.
struct Tone {
  uint8_t degree = 1;
  int8_t alteration = 0;

  int semitones() const;
  int order() const { return degree * 10 + alteration; }
  bool operator==(const Tone&) const = default;
};

std::vector<Tone> sorted_tones(std::vector<Tone> tones);

struct ChordSym {
  std::string suffix;       // as written after the root (or canonical, for computed chords)
  std::vector<Tone> tones;  // sorted, no duplicates
  Pitch root;
  std::optional<Pitch> bass;

  static Result<ChordSym> parse(std::string_view text);
  std::string name() const;
  ChordSym with_tones(std::vector<Tone> tones) const;
  std::vector<Pitch> spelled() const;
  std::vector<std::string> note_names() const;
  std::vector<uint8_t> pcs() const;  // bass first, then the tones', each once
  uint16_t pc_mask() const;
  bool has(int degree, int alteration) const;
  bool has_degree(int degree) const;
  bool is_dominant() const;
  bool is_diminished() const;
  voicing::Chord rt() const;
};

Result<std::vector<Tone>> parse_suffix(std::string_view text);
std::string canonical_suffix(std::span<const Tone> tones);

// A chord's harmonic role in a key.
struct Func {
  enum class Kind { in_key, borrowed, secondary_dominant, passing_diminished, chromatic_colour };
  Kind kind = Kind::in_key;
  std::string detail;  // the scale label or the numeral, empty for the others

  std::string describe() const;
  bool operator==(const Func&) const = default;
};

ChordSym complexity(const ChordSym& chord, const Key& key, uint8_t level);
ChordSym enrich(const ChordSym& chord, const Key& key, size_t count);
Func classify(const ChordSym& chord, const Key& key);

struct RomanHead {
  int degree = 1;  // 1..7
  int accidental = 0;
  bool lower = false;
  std::string_view rest;
};
std::optional<RomanHead> roman_head(std::string_view text);
Result<ChordSym> parse_roman(std::string_view text, const Key& key);
std::string roman_of(const ChordSym& chord, const Key& key);
std::vector<std::string> voiced_names(std::span<const uint8_t> notes, const ChordSym& chord, const Key& key);

}  // namespace plenvor::lindell::theory
