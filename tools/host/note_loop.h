// Notes played over and over while the editor runs: `plenvor-host gui --notes` hands each audio
// block the note events that fall inside it, the file repeating once its last event has passed.
#pragma once

#include <cstdint>
#include <vector>

#include "host/block_io.h"
#include "host/notes.h"

namespace plenvor::host {

// One note or pitch bend as an event of a block, at `time` frames into it.
void add_event(InputEvents& events, uint32_t time, const NoteEvent& e);

class NoteLoop {
 public:
  NoteLoop() = default;
  // The notes at the sample rate; the loop lasts past the last event to the next half second.
  NoteLoop(std::vector<NoteEvent> notes, double rate);

  bool empty() const { return notes_.empty(); }
  uint64_t period() const { return period_; }
  // Adds the events of the frames [at, at + n) to `events`, timed from `at`.
  void add_block(uint64_t at, uint32_t n, InputEvents& events) const;

 private:
  std::vector<NoteEvent> notes_;
  std::vector<uint64_t> frames_;
  uint64_t period_ = 0;
};

}  // namespace plenvor::host
