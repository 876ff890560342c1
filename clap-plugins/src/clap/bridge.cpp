/*
 * Turns editor and host events into two bounded lists for one block, parameter changes and timed
 * MIDI, and puts the changes into the processing core in use. Rt::gather refills both lists and
 * writes accepted values to the Shared atomics; apply_changes then works on positions in the list
 * the latest gather left. A replacement core arrives over a ring, and take_new compares its
 * parameter map with Shared, so edits made since that map was filled are not lost.
 */
#include "clap/bridge.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/channel_messages.h"
#include "dsp/tap.h"

namespace plenvor::clap {
namespace {

// A velocity from 0..1 as 0..127; a non-finite velocity counts as 0.
uint8_t velocity_of(double v) {
  // clamp would let a NaN through, and converting NaN to an integer is undefined, so it is caught
  // first. In range, 0.5 gives 63.5, which rounds to 64.
  if (!std::isfinite(v)) return 0;
  return static_cast<uint8_t>(std::clamp(std::round(v * 127.0), 0.0, 127.0));
}

// The host event's record, when its header is large enough to hold it.
template <class E>
const E* as(const clap_event_header* h) {
  return h->size >= sizeof(E) ? reinterpret_cast<const E*>(h) : nullptr;
}

}  // namespace

Shared::Shared(const Table& table)
    : values(new std::atomic<uint64_t>[table.defs.size()]), count(table.defs.size()) {
  for (size_t i = 0; i < count; ++i) set_value(static_cast<uint32_t>(i), table.defs[i].def);
}

double Shared::value(uint32_t index) const {
  return std::bit_cast<double>(values[index].load(std::memory_order_relaxed));
}

// Relaxed order keeps a single value whole but orders nothing between parameters: a reader may see
// a new value at one index and an old one at another.
void Shared::set_value(uint32_t index, double v) {
  values[index].store(std::bit_cast<uint64_t>(v), std::memory_order_relaxed);
}

void report_editor_event(const Table& table, const GuiEv& ev, const clap_output_events* out) {
  const bool reportable =
      ev.kind == GuiEv::GESTURE_BEGIN || ev.kind == GuiEv::SET || ev.kind == GuiEv::GESTURE_END;
  if (!reportable || ev.index >= table.defs.size() || !out || !out->try_push) return;
  const uint32_t id = table.defs[ev.index].id;
  if (ev.kind == GuiEv::SET) {
    clap_event_param_value e{};
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.cookie = nullptr;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = table.to_host(ev.index, ev.value);
    out->try_push(out, &e.header);
    return;
  }
  clap_event_param_gesture e{};
  uint16_t type =
      ev.kind == GuiEv::GESTURE_BEGIN ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
  e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  e.param_id = id;
  out->try_push(out, &e.header);
}

std::optional<PEv> host_param_value(const Table& table, const clap_event_header* h, uint32_t frame) {
  if (h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) return std::nullopt;
  const auto* p = as<clap_event_param_value>(h);
  if (!p) return std::nullopt;
  auto index = table.index_of(p->param_id);
  if (!index) return std::nullopt;
  return PEv{table.clean(*index, table.from_host(*index, p->value)), frame, *index};
}

// The stored pointers aim into this core's own params, so replacing the map or erasing entries
// afterwards would leave them dangling. Positions without a processor_index stay null.
void Core::bind(const Table& table) {
  entries.assign(table.defs.size(), nullptr);
  for (size_t i = 0; i < table.defs.size(); ++i) {
    if (!table.defs[i].processor_index) continue;
    if (auto it = params.find(table.defs[i].name); it != params.end()) entries[i] = &it->second;
  }
}

std::pair<MainEnds, AudioEnds> make_core_rings() {
  auto cores = spsc::make<CoreBox>(CORE_RING_CAPACITY);
  auto retired = spsc::make<CoreBox>(CORE_RING_CAPACITY);
  auto prebuilt = spsc::make<PrebuiltBox>(CORE_RING_CAPACITY);
  auto returned = spsc::make<PrebuiltBox>(CORE_RING_CAPACITY);
  return {MainEnds{std::move(cores.producer), std::move(retired.consumer), std::move(prebuilt.producer),
                   std::move(returned.consumer)},
          AudioEnds{std::move(cores.consumer), std::move(retired.producer), std::move(prebuilt.consumer),
                    std::move(returned.producer)}};
}

// The working buffers get their full length here, so filling them later needs no allocation. row
// and table are kept by reference and must outlive the runtime.
Rt::Rt(const Def& row, const Table& table, CoreBox core, AudioEnds ends, float sample_rate,
       uint32_t latency_at_activation, bool prebuilds, std::optional<uint64_t> library_watch)
    : library_watch(library_watch),
      main_left(MAX_SUB_BLOCK),
      main_right(MAX_SUB_BLOCK),
      sc_left(MAX_SUB_BLOCK),
      sc_right(MAX_SUB_BLOCK),
      tail_left(MAX_SUB_BLOCK),
      tail_right(MAX_SUB_BLOCK),
      dry_left(MAX_SUB_BLOCK),
      dry_right(MAX_SUB_BLOCK),
      core(std::move(core)),
      new_cores(std::move(ends.new_cores)),
      retired(std::move(ends.retired)),
      prebuilt(std::move(ends.prebuilt)),
      returned(std::move(ends.returned)),
      row(row),
      table(table),
      sample_rate(sample_rate),
      latency_at_activation(latency_at_activation),
      prebuilds(prebuilds),
      key_input(row.sidechain()),
      key_switched(row.sidechain_switch()) {}

void Rt::gather(Shared& shared, const clap_input_events* in, uint32_t frames, spsc::Consumer<GuiEv>& gui,
                const clap_output_events* out, bool active) {
  changes.clear();
  timed_midi.clear();
  // Notes held over from inactive flushes go in first, at frame 0. While inactive they stay where
  // they are, because timed_midi is emptied by the next gather.
  if (active) {
    for (const auto& note : pending_notes.items()) add_midi(shared, 0, note);
    pending_notes.clear();
  }
  gather_editor(shared, gui, out, active);
  // At least one frame is passed on because gather_host computes frames - 1, which for 0 would
  // wrap to a huge unsigned value.
  gather_host(shared, in, frames < 1 ? 1 : frames);
}

// With 4096 places and 64 reserved, an ordinary message is accepted while the list holds at most
// 4031; beyond that only releases go in. A message for frame 150 that follows one at 200 is stored
// at 200.
void Rt::add_midi(Shared& shared, uint32_t frame, const dsp::MidiEvent& e) {
  // Events must reach processors in time order: one the host sent out of order joins the
  // time of the event before it.
  if (!timed_midi.empty()) frame = std::max(frame, timed_midi.back().frame);
  // Under a flood the last places are kept for messages that let go of something, so that no
  // note is left hanging for want of room.
  const bool room = timed_midi.size() + RELEASE_RESERVE < EVENT_CAPACITY || dsp::releases(dsp::read_message(e));
  if (!room || !timed_midi.push(TimedMidi{frame, e})) shared.dropped.fetch_add(1, std::memory_order_relaxed);
}

void Rt::add_note(Shared& shared, uint32_t frame, uint16_t type, const clap_event_note& n) {
  // A note on needs a key and plays on channel 0 when the host names none; a note off or choke
  // may name every key (-1: all notes off, or all sound off for a choke) and every channel.
  const bool on = type == CLAP_EVENT_NOTE_ON;
  if (n.key < -1 || n.key > 127 || (on && n.key == -1) || n.channel < -1 || n.channel > 15) return;
  uint8_t vel = velocity_of(n.velocity);
  // In MIDI a note on with velocity 0 means note off, so a very soft note is raised to 1.
  if (on && vel == 0) vel = 1;
  // A choke that names a key becomes a plain note off; only one for all keys turns into all sound
  // off below. For key -1 the key byte is a placeholder that the next branch overwrites.
  dsp::MidiEvent e{0, {static_cast<uint8_t>(on ? 0x90 : 0x80), static_cast<uint8_t>(n.key), vel}, 3};
  if (n.key == -1) {
    e.data[0] = 0xB0;
    e.data[1] = type == CLAP_EVENT_NOTE_CHOKE ? dsp::CC_ALL_SOUND_OFF : dsp::CC_ALL_NOTES_OFF;
    e.data[2] = 0;
  }
  // Kept without channel bits so that each pass of the loop starts afresh; or-ing into e.data[0]
  // itself would mix channels, as 1 | 2 gives 3.
  const uint8_t status = e.data[0];
  if (n.channel >= 0 || on) {
    e.data[0] = static_cast<uint8_t>(status | std::max<int16_t>(n.channel, 0));
    add_midi(shared, frame, e);
    return;
  }
  for (uint8_t channel = 0; channel < 16; ++channel) {
    e.data[0] = static_cast<uint8_t>(status | channel);
    add_midi(shared, frame, e);
  }
}

void Rt::gather_editor(Shared& shared, spsc::Consumer<GuiEv>& gui, const clap_output_events* out,
                       bool active) {
  const uint32_t size = static_cast<uint32_t>(table.defs.size());
  while (auto popped = gui.pop()) {
    const GuiEv& ev = *popped;
    // Events queued behind the stop stay in the ring for a later gather.
    if (ev.kind == GuiEv::STOP) break;
    if (ev.kind == GuiEv::SET && ev.index < size) {
      double v = table.clean(ev.index, ev.value);
      // The value reaches Shared even when the change list is full, so a later take_new can still
      // pick it up.
      shared.set_value(ev.index, v);
      if (!changes.push(PEv{v, 0, ev.index})) shared.dropped.fetch_add(1, std::memory_order_relaxed);
    } else if (ev.kind == GuiEv::NOTE_ON || ev.kind == GuiEv::NOTE_OFF) {
      bool on = ev.kind == GuiEv::NOTE_ON;
      uint8_t vel = on ? (ev.b == 0 ? 1 : std::min<uint8_t>(ev.b, 127)) : 0;
      dsp::MidiEvent e{0, {static_cast<uint8_t>(on ? 0x90 : 0x80), std::min<uint8_t>(ev.a, 127), vel}, 3};
      if (active)
        add_midi(shared, 0, e);
      else
        pending_notes.push(e);  // a full list loses the note silently
    }
    report_editor_event(table, ev, out);
  }
}

void Rt::gather_host(Shared& shared, const clap_input_events* in, uint32_t frames) {
  if (!in || !in->size || !in->get) return;
  const uint32_t count = in->size(in);
  for (uint32_t k = 0; k < count; ++k) {
    const clap_event_header* h = in->get(in, k);
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    // A time past the block is pulled to its last frame: 600 in a block of 512 becomes 511.
    const uint32_t frame = std::min(h->time, frames - 1);
    switch (h->type) {
      case CLAP_EVENT_NOTE_ON:
      case CLAP_EVENT_NOTE_OFF:
      case CLAP_EVENT_NOTE_CHOKE: {
        const auto* n = as<clap_event_note>(h);
        if (n) add_note(shared, frame, h->type, *n);
        break;
      }
      case CLAP_EVENT_PARAM_VALUE: {
        auto change = host_param_value(table, h, frame);
        if (!change) break;
        shared.set_value(change->index, change->value);
        if (!changes.push(*change)) shared.dropped.fetch_add(1, std::memory_order_relaxed);
        break;
      }
      case CLAP_EVENT_MIDI: {
        const auto* m = as<clap_event_midi>(h);
        if (!m) break;
        const dsp::MidiEvent e{0, {m->data[0], m->data[1], m->data[2]}, dsp::message_length(m->data[0])};
        if (dsp::well_formed(e)) add_midi(shared, frame, e);  // anything else is dropped here, once
        break;
      }
      default: break;
    }
  }
}

CoreBox Rt::take_new(const Shared& shared) {
  auto incoming = new_cores.pop();
  if (!incoming || !*incoming) return nullptr;
  // The old core is moved out before its place is refilled; assigning straight over it would free
  // it on the audio thread.
  CoreBox previous = std::move(core);
  core = std::move(*incoming);
  bool declined = false;
  for (uint32_t i = 0; i < table.defs.size(); ++i) {
    const ParamDef& d = table.defs[i];
    double v = shared.value(i);
    if (!d.processor_index) {
      core->sidechain = v >= 0.5;
      continue;
    }
    const double* entry = core->entry(i);
    if (!entry || *entry == v) continue;
    declined |= !apply(i, v);
  }
  // By now apply has written the differing values into params, so one call with the whole map
  // covers all refusals.
  if (declined) core->processor->set_params(core->params);
  return previous;
}

// Needs a non-null core. The map entry is updated before the processor is asked, because after a
// refusal the caller hands over the whole map, which must already hold this value.
bool Rt::apply(uint32_t index, double value) {
  const ParamDef& d = table.defs[index];
  if (!d.processor_index) {
    core->sidechain = value >= 0.5;
    return true;
  }
  if (double* entry = core->entry(index)) *entry = value;
  // Such a change stops at the map and the map_dirty flag; it counts as accepted, so it triggers
  // no set_params in the caller.
  if (d.main_thread || prebuilds) {
    map_dirty = true;
    return true;
  }
  return core->processor->set_param_real(*d.processor_index, value);
}

// The range is not checked, so `to` must not exceed changes.size(). With |= apply runs for each
// change even after one was declined, where || would skip the rest.
void Rt::apply_changes(size_t from, size_t to) {
  bool declined = false;
  for (size_t k = from; k < to; ++k) declined |= !apply(changes[k].index, changes[k].value);
  if (declined) core->processor->set_params(core->params);
}

}  // namespace plenvor::clap
