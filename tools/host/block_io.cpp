/*
 * Fills the C structures through which a CLAP plug-in's process call gets its audio and events.
 * The event queues give the plug-in static callbacks that find their object through ctx, so an
 * InputEvents or OutputSink must stay at its address while its queue is in use. BlockIo binds its
 * sample arrays to buses once, at construction; process then only updates the record for the next
 * block.
 */
#include "host/block_io.h"

#include <algorithm>
#include <cmath>

namespace plenvor::host {

InputEvents::InputEvents() {
  queue_.ctx = this;
  queue_.size = size;
  queue_.get = get;
}

void InputEvents::add(uint32_t time, clap_id id, double value) {
  Event e{};
  e.param.header = {sizeof e.param, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param.param_id = id;
  e.param.cookie = nullptr;
  // -1 is CLAP's wildcard: the value goes to the parameter as a whole, not to one note, port,
  // channel or key.
  e.param.note_id = -1;
  e.param.port_index = -1;
  e.param.channel = -1;
  e.param.key = -1;
  e.param.value = value;
  insert(e);
}

void InputEvents::add_note(uint32_t time, uint16_t type, int16_t key, int16_t channel, double velocity) {
  Event e{};
  e.note.header = {sizeof e.note, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  e.note.note_id = -1;
  e.note.port_index = 0;
  e.note.channel = channel;
  e.note.key = key;
  e.note.velocity = velocity;
  insert(e);
}

void InputEvents::add_midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
  Event e{};
  e.midi.header = {sizeof e.midi, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
  e.midi.port_index = 0;
  e.midi.data[0] = status;
  e.midi.data[1] = data1;
  e.midi.data[2] = data2;
  insert(e);
}

// Finds the first event later than this one, so adding time 5 to 0, 5, 9 puts it after the
// existing 5. Insertion may move the storage and invalidate headers that get has handed out, so
// events are to be added between process calls.
void InputEvents::insert(const Event& e) {
  auto at = std::upper_bound(events_.begin(), events_.end(), e.header.time,
                             [](uint32_t t, const Event& x) { return t < x.header.time; });
  events_.insert(at, e);
}

uint32_t InputEvents::size(const clap_input_events* q) {
  return static_cast<uint32_t>(static_cast<const InputEvents*>(q->ctx)->events_.size());
}

const clap_event_header* InputEvents::get(const clap_input_events* q, uint32_t index) {
  const auto& events = static_cast<const InputEvents*>(q->ctx)->events_;
  return index < events.size() ? &events[index].header : nullptr;
}

OutputSink::OutputSink() {
  queue_.ctx = this;
  queue_.try_push = try_push;
}

bool OutputSink::try_push(const clap_output_events* q, const clap_event_header* e) {
  if (!e) return false;
  auto& sink = *static_cast<OutputSink*>(q->ctx);
  ++sink.received;
  // Events of another space raise received alone, because their type numbers have other meanings.
  // They still count as accepted.
  if (e->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
  sink.notes_on += e->type == CLAP_EVENT_NOTE_ON;
  sink.params.gesture_begins += e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
  sink.params.gesture_ends += e->type == CLAP_EVENT_PARAM_GESTURE_END;
  sink.params.values += e->type == CLAP_EVENT_PARAM_VALUE;
  if (!sink.record) return true;
  SentEvent s;
  // The event's time counts from the start of its block, so the caller must set block_start first:
  // time 10 in a block starting at 512 gives frame 522.
  s.frame = sink.block_start + e->time;
  if ((e->type == CLAP_EVENT_NOTE_ON || e->type == CLAP_EVENT_NOTE_OFF) && e->size >= sizeof(clap_event_note)) {
    const auto* n = reinterpret_cast<const clap_event_note*>(e);
    if (n->key < 0 || n->key > 127) return true;
    const bool on = e->type == CLAP_EVENT_NOTE_ON;
    // A note-on is kept at 1 or more, because MIDI reads velocity 0 as a note-off. A velocity of
    // 0.5 gives 63.5, rounded to 64 below.
    const double v = on ? std::clamp(n->velocity * 127.0, 1.0, 127.0) : 0.0;
    s.data[0] = static_cast<uint8_t>((on ? 0x90 : 0x80) | (n->channel & 0x0F));
    s.data[1] = static_cast<uint8_t>(n->key);
    s.data[2] = static_cast<uint8_t>(std::lround(v));
    s.len = 3;
  } else if (e->type == CLAP_EVENT_MIDI && e->size >= sizeof(clap_event_midi)) {
    const auto* m = reinterpret_cast<const clap_event_midi*>(e);
    const uint8_t kind = m->data[0] & 0xF0;
    if (m->data[0] < 0x80 || m->data[0] > 0xEF) return true;
    s.len = kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    for (int i = 0; i < 3; ++i) s.data[i] = i < s.len ? m->data[i] : 0;
    for (int i = 1; i < s.len; ++i) s.data[i] &= 0x7F;
  } else {
    return true;
  }
  sink.sent.push_back(s);
  return true;
}

BlockIo::BlockIo(uint32_t max_block, uint32_t in_channels, uint32_t sidechain_channels, uint32_t out_channels,
                 bool in_place)
    : inputs_(in_channels, std::vector<float>(max_block)),
      sidechains_(sidechain_channels, std::vector<float>(max_block)),
      outputs_(in_place ? 0 : out_channels, std::vector<float>(max_block)),
      in_place_(in_place) {
  // The channel vectors have their final size by now and must keep it, since the pointer arrays
  // and buses hold raw addresses into them.
  bind(inputs_, input_ptrs_, in_buses_[0]);
  bind(sidechains_, sidechain_ptrs_, in_buses_[1]);
  bind(in_place ? inputs_ : outputs_, output_ptrs_, out_bus_);
  // A sidechain without a main input still needs bus 0 in front of it.
  in_bus_count_ = sidechain_channels ? 2 : in_channels ? 1 : 0;
}

void BlockIo::bind(std::vector<std::vector<float>>& chans, std::vector<float*>& ptrs,
                   clap_audio_buffer& bus) {
  for (auto& c : chans) ptrs.push_back(c.data());
  bus.data32 = ptrs.empty() ? nullptr : ptrs.data();
  bus.data64 = nullptr;
  bus.channel_count = static_cast<uint32_t>(ptrs.size());
  bus.latency = 0;
  bus.constant_mask = 0;
}

// Returns the same member record on each call, so a result holds only until the next one. frames
// must not exceed the constructor's max_block; nothing here checks it.
const clap_process* BlockIo::process(uint32_t frames, int64_t steady_time, const clap_input_events* in,
                                     const clap_output_events* out, const clap_event_transport* transport) {
  process_.steady_time = steady_time;
  process_.frames_count = frames;
  process_.transport = transport;
  process_.audio_inputs = in_bus_count_ ? in_buses_ : nullptr;
  process_.audio_inputs_count = in_bus_count_;
  process_.audio_outputs = out_bus_.channel_count ? &out_bus_ : nullptr;
  process_.audio_outputs_count = out_bus_.channel_count ? 1 : 0;
  process_.in_events = in;
  process_.out_events = out;
  return &process_;
}

}  // namespace plenvor::host
