// Reading the block's MIDI events as note messages, and rendering an instrument's block in the
// stretches between them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/processor.h"

namespace plenvor::dsp {

enum class NoteAction : uint8_t { NONE, ON, OFF, ALL_OFF };

struct NoteMessage {
  NoteAction action = NoteAction::NONE;
  uint8_t note = 0;      // 0..127 for ON and OFF
  uint8_t velocity = 0;  // 1..127 for ON
};

// The note message of an event, channel ignored: note on with a velocity, note off (or note on
// with velocity 0), and controllers 120 (all sound off) and 123 (all notes off) as ALL_OFF.
// Anything else, and any event too short or with a data byte above 127, is NONE: a note number
// that reaches an instrument is always a valid MIDI note.
inline NoteMessage read_note(const MidiEvent& e) {
  if (e.len < 3 || e.data[1] > 127 || e.data[2] > 127) return {};
  switch (e.data[0] & 0xF0) {
    case 0x90:
      if (e.data[2] > 0) return {NoteAction::ON, e.data[1], e.data[2]};
      return {NoteAction::OFF, e.data[1], 0};
    case 0x80: return {NoteAction::OFF, e.data[1], 0};
    case 0xB0:
      if (e.data[1] == 120 || e.data[1] == 123) return {NoteAction::ALL_OFF, 0, 0};
      return {};
    default: return {};
  }
}

// Renders frames [0, frames) with each event applied at its frame: render(from, to) covers the
// stretch before an event (nothing when the event's frame is not later than the last one
// rendered), apply(message) then handles it; an event at or beyond the end is applied after the
// whole block has been rendered.
template <class Render, class Apply>
void play_block(std::span<const MidiEvent> events, size_t frames, Render&& render, Apply&& apply) {
  size_t done = 0;
  for (const MidiEvent& e : events) {
    const size_t at = std::min<size_t>(e.frame, frames);
    if (at > done) {
      render(done, at);
      done = at;
    }
    apply(read_note(e));
  }
  if (frames > done) render(done, frames);
}

}  // namespace plenvor::dsp
