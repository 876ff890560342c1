/*
 * Counts the note-ons still open per channel and key, and later appends the note-offs they lack.
 * follow resumes at seen_, so successive calls must pass the same list, grown only at its end.
 */
#include "host/note_flush.h"

namespace plenvor::host {

void SoundingNotes::follow(const std::vector<SentEvent>& sent) {
  for (; seen_ < sent.size(); ++seen_) {
    const SentEvent& e = sent[seen_];
    if (e.len < 3) continue;
    const uint8_t kind = e.data[0] & 0xF0, channel = e.data[0] & 0x0F, key = e.data[1] & 0x7F;
    // By MIDI convention a note-on with velocity 0 ends a note. An end with nothing open is
    // ignored, which keeps the unsigned count from wrapping.
    if (kind == 0x90 && e.data[2] > 0)
      ++open_[channel][key];
    else if ((kind == 0x80 || kind == 0x90) && open_[channel][key] > 0)
      --open_[channel][key];
  }
}

bool SoundingNotes::any() const {
  for (const auto& channel : open_)
    for (uint16_t n : channel)
      if (n > 0) return true;
  return false;
}

size_t SoundingNotes::end_all(std::vector<SentEvent>& sent, uint64_t frame) {
  size_t ended = 0;
  for (uint8_t c = 0; c < 16; ++c)
    for (uint8_t k = 0; k < 128; ++k)
      for (; open_[c][k] > 0; --open_[c][k], ++ended)
        sent.push_back(SentEvent{frame, {static_cast<uint8_t>(0x80 | c), k, 0}, 3});
  // Marks the note-offs just appended as already taken in.
  seen_ = sent.size();
  return ended;
}

}  // namespace plenvor::host
