// The chord instrument's built-in library: chord sets and progressions written in Roman numerals
// in two compiled-in texts (parsed once per process, on first use, and read-only afterwards), the
// rhythm patterns and producer voicings, and lookup and search by name, genre and mood.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lindell/theory.h"
#include "result/result.h"

namespace plenvor::lindell::library {

struct Hit {
  float start = 0;  // beats from the bar's start
  float length = 0;
  float velocity = 1;
};

struct Rhythm {
  std::string_view slug;
  std::string_view label;
  std::string_view about;
  std::vector<Hit> hits;
  bool held = false;
};

// The rhythm patterns' names, as the editor and hosts show them, in pattern-number order.
inline constexpr std::string_view RHYTHM_LABELS[20] = {
    "Held",      "Half notes",     "Quarters",      "Driving eighths", "Pulse",
    "Offbeat",   "Deep stab",      "Two-step",      "Gospel push",     "Lazy hold",
    "Jazz comp", "Afro 3-3-2",     "Log-drum keys", "Funk 16ths",      "Two and four",
    "Bossa",     "Anthem eighths", "Neo-soul comp", "Offbeat push",    "Church triplets"};

// Bars are 4 beats; the row index is the processor's rhythm pattern number.
extern const Rhythm RHYTHMS[20];

struct ProducerVoicing {
  std::string_view name;
  std::string_view about;
  uint8_t voices;    // chord voices besides the bass
  uint8_t reg;       // MIDI note the voicing centres on
  uint8_t low;       // MIDI range
  uint8_t high;
  uint8_t bass;      // 1: a bass note under the chord
  uint8_t style;     // 0 close, 1 open, 2 spread, 3 drop2, 4 drop3, 5 shell, 6 quartal
  bool rootless;
};

extern const ProducerVoicing PRODUCER_VOICINGS[16];

struct SetChords {
  std::vector<theory::ChordSym> main;
  std::vector<theory::ChordSym> rich;
  std::vector<theory::ChordSym> colour;
  theory::Key key;
};

struct SetDef {
  std::string name;
  std::string genre;
  std::vector<std::string> moods;
  std::string about;
  std::vector<std::string> main;
  std::vector<std::string> colour;
  std::vector<std::string> rich;
  std::vector<bool> chromatic;
  const ProducerVoicing* producer = &PRODUCER_VOICINGS[1];
  theory::Key key;

  std::string id() const;
  SetChords chords(std::optional<theory::Key> key = std::nullopt) const;
  bool matches(std::optional<std::string_view> genre, std::optional<std::string_view> mood,
               std::optional<std::string_view> query) const;
};

struct ProgDef {
  std::string name;
  std::string genre;
  std::vector<std::string> moods;
  std::vector<std::pair<std::string, double>> chords;  // numeral as written, length in beats
  std::string about;
  const Rhythm* rhythm = &RHYTHMS[0];
  theory::Key key;

  std::vector<std::pair<theory::ChordSym, double>> in_key(std::optional<theory::Key> key = std::nullopt) const;
  std::string numerals() const;
  bool matches(std::optional<std::string_view> genre, std::optional<std::string_view> mood,
               std::optional<std::string_view> query) const;
};

// The compiled-in texts, as the library parses them.
extern const std::string_view SETS_TEXT;
extern const std::string_view PROGRESSIONS_TEXT;

Result<std::vector<SetDef>> parse_sets(std::string_view text);
Result<std::vector<ProgDef>> parse_progressions(std::string_view text);

const std::vector<SetDef>& sets();
const std::vector<ProgDef>& progressions();

const SetDef* find_set(std::string_view text);
const ProgDef* find_progression(std::string_view text);
std::vector<std::string> genres();

std::string norm(std::string_view text);
std::string slug(std::string_view text);
const Rhythm* rhythm(std::string_view name);
const ProducerVoicing& producer(std::string_view name);

theory::ChordSym richer(const theory::ChordSym& chord, const theory::Key& key);
std::pair<std::string, theory::Func> func_json(const theory::ChordSym& chord, const theory::Key& key);

}  // namespace plenvor::lindell::library
