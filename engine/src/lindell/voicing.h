// The chord as the audio thread carries it: a fixed 28-byte record without pointers, copied by
// value inside the prebuilt chord table and the editor's cues. Made off the audio thread by
// `theory::ChordSym::rt`.
#pragma once

#include <cstdint>

namespace plenvor::lindell::voicing {

struct Chord {
  uint8_t slash = 0;       // 1 when the bass's pitch class differs from the root's
  uint8_t root = 0;        // pitch class 0..11
  uint8_t bass = 0;        // pitch class 0..11 (the root's when there is no bass)
  uint8_t count = 0;       // tones stored, at most 8
  uint8_t semis[8] = {};   // semitones above the root, 0..30
  uint8_t degree[8] = {};  // scale degree of each tone (1, 2, ..., 13)
  int8_t alter[8] = {};    // alteration of each tone in semitones

  bool operator==(const Chord&) const = default;
};
static_assert(sizeof(Chord) == 28, "the compact chord is 28 bytes");

}  // namespace plenvor::lindell::voicing
