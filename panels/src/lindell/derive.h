// The chord instrument panel's display cache: the active chord set's texts, the key, the trigger
// layout and the 24 chord slots as the views show them, rebuilt from the editor's snapshot only
// when that snapshot changed. Also the trigger maps and note names the views share. [main-thread]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/plugin.h"

namespace plenvor::panels::lindell {

// Slot numbers: 0..6 main chords, 7..13 rich, 14..18 colour, 19..23 rich colour.
inline constexpr size_t SLOTS = 24;

struct Slot {
  std::string name;       // chord symbol
  std::string roman;      // Roman numeral in the key
  std::string describe;   // the chord's harmonic function in a sentence
  std::vector<uint8_t> notes;  // the voiced chord, bass first, at most 12
  std::vector<std::string> note_names;
  std::string kind;  // "diatonic", "borrowed", "secondary", "passing" or "chromatic"
  std::string line, notes_line;  // "NOW PLAYING"'s numeral and function, and its voiced notes
  uint8_t trigger = 0;  // the key or pad that plays the slot
};

struct Derived {
  std::string name, slug, genre, moods, about;
  std::string genre_caps, facts;  // the header's genre in capitals and its moods and description
  std::string keys_title;         // the trigger card's title
  std::vector<Slot> slots;
  uint64_t hash = 0;
  size_t scale = 0;
  bool pads = false;
  uint8_t tonic = 0;  // pitch class of the key's tonic
  uint8_t base_note = 48;
};

// The cache key of a snapshot: its parameters (names and values, in name order) and state text.
uint64_t snapshot_hash(const model::Plugin& snapshot);

// Rebuilds the cache when the snapshot differs from the one it was made from.
void derive(Derived& derived, const model::Plugin& snapshot);

// The trigger note of a slot: the pads' fixed notes from 36, or the keyboard's keys from the base
// note (white keys the main and rich chords, black keys the colour chords); at most 255.
uint8_t trigger_note(size_t slot, bool pads, uint8_t base_note);

// The slot a trigger key plays, by its offset from the base note (0..23).
size_t key_slot(int offset);

// "C4" for 60: the chord views' names (C, C#, D, Eb, E, F, F#, G, Ab, A, Bb, B) and note / 12 - 1.
std::string note_label(int note);

// Whether a MIDI note is a white key.
bool is_white(int note);

}  // namespace plenvor::panels::lindell
