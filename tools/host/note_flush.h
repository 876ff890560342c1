// The notes a plug-in has sent and not yet ended, so that a rendering of its notes ends with every
// note ended: what `render --notes-out` writes pairs each note-on with a note-off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/block_io.h"

namespace plenvor::host {

class SoundingNotes {
 public:
  // Takes in the events sent since the last call.
  void follow(const std::vector<SentEvent>& sent);
  bool any() const;
  // Ends every note still sounding with a note-off at `frame`; answers how many there were.
  size_t end_all(std::vector<SentEvent>& sent, uint64_t frame);

 private:
  size_t seen_ = 0;
  uint16_t open_[16][128] = {};  // note-ons not yet ended, per channel and key
};

}  // namespace plenvor::host
