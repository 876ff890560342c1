// The chord as the audio thread carries it: a fixed 28-byte record without pointers, copied by
// value inside the prebuilt chord table and the editor's cues. Made off the audio thread by
// `theory::ChordSym::rt`. And the voicing search that turns it into MIDI notes: a pure function
// without allocation, run on the audio thread for every chord key and by the description.
#pragma once

#include <cstdint>
#include <span>

namespace plenvor::lindell::voicing {

struct Chord {
  uint8_t slash = 0;       // 1 when the bass's pitch class differs from the root's
  uint8_t root = 0;        // pitch class 0..11
  uint8_t bass = 0;        // pitch class 0..11 (the root's when there is no bass)
  uint8_t count = 0;       // tones stored, at most 8
  uint8_t semis[8] = {};   // semitones above the root, 0..30
  uint8_t degree[8] = {};  // scale degree of each tone (1, 2, ..., 13)
  int8_t alter[8] = {};    // alteration of each tone in semitones

  // Whether some tone has exactly this degree and alteration.
  bool has(int deg, int alteration) const;
  bool operator==(const Chord&) const = default;
};
static_assert(sizeof(Chord) == 28, "the compact chord is 28 bytes");

// Styles of `VoiceCfg::style`.
enum Style : uint8_t { CLOSE = 0, OPEN = 1, SPREAD = 2, DROP2 = 3, DROP3 = 4, SHELL = 5, QUARTAL = 6 };

// What the search needs to know about the wanted sound.
struct VoiceCfg {
  bool rootless = false;
  bool lead = true;
  uint8_t style = CLOSE;
  uint8_t voices = 4;      // chord voices besides the bass
  uint8_t range_lo = 52;   // lowest chord voice
  uint8_t range_hi = 84;   // highest chord voice
  uint8_t register_ = 64;  // the note the chords centre on
  uint8_t bass = 1;        // 0 none, 1 or 2 octaves below
  uint8_t top = 0;         // chord tone on top: 0 any, 1 root, 3, 5, 7, 9 (the highest tension)

  bool operator==(const VoiceCfg&) const = default;
};

struct Notes {
  uint8_t notes[12] = {};
  uint8_t count = 0;
  std::span<const uint8_t> as_slice() const { return {notes, count}; }
};

struct Voiced {
  uint8_t notes[12] = {};  // ascending
  uint8_t count = 0;
  uint8_t bass = 0;  // a separate bass note, 0 = none

  // The bass first when there is one, then every note not already listed, ascending, at most 12.
  Notes all() const;
};

// The cheapest voicing of `chord` for `cfg`, leading on from `previous` (count 0: none).
Voiced voice(const Chord& chord, const VoiceCfg& cfg, const Notes& previous);

}  // namespace plenvor::lindell::voicing
