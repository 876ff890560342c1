/*
 * Repeats a list of notes without end. The constructor turns times into frames once and fixes the
 * period; add_block then finds the events inside each block, and add_event writes them.
 */
#include "host/note_loop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plenvor::host {

void add_event(InputEvents& events, uint32_t time, const NoteEvent& e) {
  if (e.bend) {
    // A 14-bit bend travels as two 7-bit halves, low one first: 8192 becomes 0 and 64.
    events.add_midi(time, static_cast<uint8_t>(0xE0 | (e.channel & 0x0F)), static_cast<uint8_t>(e.value & 0x7F),
                    static_cast<uint8_t>(e.value >> 7));
    return;
  }
  events.add_note(time, e.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, e.key, e.channel,
                  e.on ? e.velocity / 127.0 : 0.0);
}

NoteLoop::NoteLoop(std::vector<NoteEvent> notes, double rate) : notes_(std::move(notes)) {
  const auto half = static_cast<uint64_t>(std::llround(rate / 2));
  uint64_t last = 0;
  for (const NoteEvent& e : notes_) {
    frames_.push_back(static_cast<uint64_t>(std::llround(e.seconds * rate)));
    last = std::max(last, frames_.back());
  }
  // Strictly past the last event: at 48000 Hz, a last frame of 24000 gives a period of 48000.
  period_ = (last / half + 1) * half;
}

void NoteLoop::add_block(uint64_t at, uint32_t n, InputEvents& events) const {
  if (notes_.empty()) return;
  const uint64_t first = at / period_;
  for (size_t i = 0; i < notes_.size(); ++i) {
    // A block is shorter than the loop, so it meets at most two passes of it.
    for (uint64_t pass = first; pass <= first + 1; ++pass) {
      // With a period of 48000, a 512-frame block at 47900 meets frame 10 in pass 1, as 48010, at
      // offset 110.
      const uint64_t frame = pass * period_ + frames_[i];
      if (frame < at || frame >= at + n) continue;
      add_event(events, static_cast<uint32_t>(frame - at), notes_[i]);
    }
  }
}

}  // namespace plenvor::host
