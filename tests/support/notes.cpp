/*
 * Builds short MIDI messages at absolute frames and renders a processor block by block with them.
 * play() sorts the events, hands each block those that fall inside it, and collects the output in
 * one stereo buffer.
 */
#include "support/notes.h"

#include <algorithm>

namespace plenvor::test {

// The channel shares a byte with the message type, so it must be 0 to 15: channel 9 gives 0x99.
Timed note_on(size_t frame, uint8_t note, uint8_t velocity, uint8_t channel) {
  return {frame, dsp::MidiEvent{0, {static_cast<uint8_t>(0x90 | channel), note, velocity}, 3}};
}

Timed note_off(size_t frame, uint8_t note, uint8_t channel) {
  return {frame, dsp::MidiEvent{0, {static_cast<uint8_t>(0x80 | channel), note, 0}, 3}};
}

Timed controller(size_t frame, uint8_t number, uint8_t value, uint8_t channel) {
  return {frame, dsp::MidiEvent{0, {static_cast<uint8_t>(0xB0 | channel), number, value}, 3}};
}

Stereo play(dsp::Processor& p, std::vector<Timed> events, size_t frames, size_t block, dsp::ProcessCtx ctx) {
  // The stable sort keeps events on the same frame in the order given.
  std::stable_sort(events.begin(), events.end(),
                   [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
  Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
  std::vector<dsp::MidiEvent> block_events;
  const uint64_t start = ctx.position;
  size_t next = 0;
  // `block` must not be 0. The last block may be shorter: 600 frames in blocks of 256 run as 256,
  // 256 and 88.
  for (size_t at = 0; at < frames; at += block) {
    const size_t n = std::min(block, frames - at);
    block_events.clear();
    for (; next < events.size() && events[next].frame < at + n; ++next) {
      dsp::MidiEvent e = events[next].event;
      // With blocks of 256, an event at frame 300 goes to the second block at offset 44.
      e.frame = static_cast<uint32_t>(events[next].frame - std::min(events[next].frame, at));
      block_events.push_back(e);
    }
    ctx.midi = block_events;
    ctx.position = start + at;
    p.process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n), ctx);
  }
  return out;
}

}  // namespace plenvor::test
