// The one reader of channel messages: every instrument and note effect takes the block's MIDI
// events through it, and the plug-in boundary keeps only events it accepts. A message it answers
// carries numbers that are always in range (channel 0..15, notes, controllers and values
// 0..127), so nothing downstream indexes a table with a raw byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/processor.h"

namespace plenvor::dsp {

// Controllers with a meaning of their own; every other controller is a plain CONTROL value.
inline constexpr uint8_t CC_MOD_WHEEL = 1;
inline constexpr uint8_t CC_SUSTAIN = 64;
inline constexpr uint8_t CC_BRIGHTNESS = 74;
inline constexpr uint8_t CC_ALL_SOUND_OFF = 120;
inline constexpr uint8_t CC_ALL_NOTES_OFF = 123;

enum class Message : uint8_t {
  NONE,              // nothing to act on: malformed, or a kind no instrument reads (program change)
  NOTE_ON,           // number = note, value = velocity 1..127
  NOTE_OFF,          // number = note, value = release velocity (0 for a note on with velocity 0)
  MOD_WHEEL,         // value
  SUSTAIN,           // value; down() tells the pedal's position
  BRIGHTNESS,        // value
  ALL_SOUND_OFF,     // controller 120
  ALL_NOTES_OFF,     // controller 123
  CONTROL,           // number = controller, value
  PITCH_BEND,        // bend = -8192..8191
  CHANNEL_PRESSURE,  // value
  POLY_PRESSURE,     // number = note, value
};

struct ChannelMessage {
  Message kind = Message::NONE;
  uint8_t channel = 0;  // 0..15
  uint8_t number = 0;   // note or controller, 0..127
  uint8_t value = 0;    // 0..127
  int16_t bend = 0;     // -8192..8191, PITCH_BEND only

  // Controllers 120 and 123 both end every note (an instrument with nothing to cut short
  // treats them alike).
  bool ends_all() const { return kind == Message::ALL_SOUND_OFF || kind == Message::ALL_NOTES_OFF; }
  // The sustain pedal is down from value 64.
  bool down() const { return value >= 64; }
  // value / 127, and the bend as -1..1 (8191 gives just under 1).
  float amount() const { return static_cast<float>(value) / 127.0f; }
  float bend_amount() const { return static_cast<float>(bend) / 8192.0f; }
};

// Data bytes a channel message of this status byte counts (status included): 2 for program
// change and channel pressure, 3 for the other channel messages, 0 for anything that is not a
// channel message (system messages, and data bytes standing where a status should).
inline uint8_t message_length(uint8_t status) {
  if (status < 0x80 || status > 0xEF) return 0;
  const uint8_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// A channel message the whole suite accepts: a channel status byte, at least as many bytes as
// that message needs, and data bytes of at most 127.
inline bool well_formed(const MidiEvent& e) {
  const uint8_t need = message_length(e.data[0]);
  if (need == 0 || e.len < need) return false;
  for (uint8_t i = 1; i < need; ++i)
    if (e.data[i] > 127) return false;
  return true;
}

// The message of an event; NONE for anything not well formed.
inline ChannelMessage read_message(const MidiEvent& e) {
  if (!well_formed(e)) return {};
  const uint8_t channel = e.data[0] & 0x0F;
  const uint8_t a = e.data[1], b = e.data[2];
  switch (e.data[0] & 0xF0) {
    case 0x80: return {Message::NOTE_OFF, channel, a, b};
    case 0x90: return b > 0 ? ChannelMessage{Message::NOTE_ON, channel, a, b} : ChannelMessage{Message::NOTE_OFF, channel, a, 0};
    case 0xA0: return {Message::POLY_PRESSURE, channel, a, b};
    case 0xB0:
      switch (a) {
        case CC_MOD_WHEEL: return {Message::MOD_WHEEL, channel, a, b};
        case CC_SUSTAIN: return {Message::SUSTAIN, channel, a, b};
        case CC_BRIGHTNESS: return {Message::BRIGHTNESS, channel, a, b};
        case CC_ALL_SOUND_OFF: return {Message::ALL_SOUND_OFF, channel, a, b};
        case CC_ALL_NOTES_OFF: return {Message::ALL_NOTES_OFF, channel, a, b};
        default: return {Message::CONTROL, channel, a, b};
      }
    case 0xD0: return {Message::CHANNEL_PRESSURE, channel, 0, a};
    case 0xE0: return {Message::PITCH_BEND, channel, 0, 0, static_cast<int16_t>((b << 7 | a) - 8192)};
    default: return {};  // program change
  }
}

// Whether a message lets go of something held: a note off, controllers 120 and 123, or the
// sustain pedal coming up. Lists that must drop events under a flood keep these longest.
inline bool releases(const ChannelMessage& m) {
  return m.kind == Message::NOTE_OFF || m.ends_all() || (m.kind == Message::SUSTAIN && !m.down());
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
    apply(read_message(e));
  }
  if (frames > done) render(done, frames);
}

}  // namespace plenvor::dsp
