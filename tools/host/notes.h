// Notes for plenvor-host to play: read from a Standard MIDI File or from a plain
// note list, as note-on and note-off times in seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::host {

struct NoteEvent {
  double seconds = 0.0;
  bool on = false;
  uint8_t key = 0;       // 0..127
  uint8_t channel = 0;   // 0..15
  uint8_t velocity = 0;  // 1..127 for a note on
  bool bend = false;     // a pitch bend on `channel` instead of a note
  uint16_t value = 8192;  // the bend, 0..16383 (8192 centred)
};

// The notes of a file, sorted by time (a note off before a note on at the same time). A file that
// starts with "MThd" is read as a Standard MIDI File (note and pitch-bend messages; tempo changes
// count);
// anything else as a note list: one note per line, "START LENGTH KEY [VELOCITY [CHANNEL]]" with
// START and LENGTH in seconds (within an hour), KEY 0..127, VELOCITY 1..127 (100 when left out) and CHANNEL
// 0..15 (0); blank lines and lines starting with '#' are skipped.
Status read_notes(const std::string& path, std::vector<NoteEvent>& out);

// The time of the last note event, 0 without notes.
double notes_end(const std::vector<NoteEvent>& notes);

}  // namespace plenvor::host
