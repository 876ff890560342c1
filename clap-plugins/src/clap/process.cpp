#include "clap/process.h"

#include <algorithm>
#include <cmath>

#include "clap/tails.h"
#include "clap/transport.h"
#include "dsp/audio_thread.h"
#include "dsp/denormals.h"
#include "dsp/tonnell/library/generation.h"

namespace plenvor::clap {
namespace {

constexpr uint32_t boundary(uint32_t frame) { return frame & ~15u; }

// The left and right channels a host bus feeds: a one-channel bus feeds both; a missing bus,
// channel array or channel feeds none.
struct BusPair {
  const float* left = nullptr;
  const float* right = nullptr;
};
BusPair bus_pair(const clap_audio_buffer* bus) {
  if (!bus || !bus->data32 || bus->channel_count == 0) return {};
  return {bus->data32[0], bus->channel_count == 1 ? bus->data32[0] : bus->data32[1]};
}

// Frames [pos, pos + n) of a host bus into two arrays, subnormal and non-finite samples as 0 and
// finite ones held to +-INPUT_LIMIT (what comes in is the only place such values could enter:
// everything computed from it runs with flush-to-zero); a missing channel gives silence. `left`
// and `right` may be the bus's own channels (in place). Answers whether any sample is not 0.
bool read_bus(const clap_audio_buffer* bus, uint32_t pos, uint32_t n, float* left, float* right) {
  const BusPair in = bus_pair(bus);
  const float* src[2] = {in.left, in.right};
  float* dst[2] = {left, right};
  bool heard = false;
  for (int c = 0; c < 2; ++c) {
    if (src[c])
      heard |= dsp::copy_host_input(src[c] + pos, dst[c], n);
    else
      std::fill_n(dst[c], n, 0.0f);
  }
  return heard;
}

bool overlap(const float* a, const float* b, uint32_t frames) {
  return a && b && a < b + frames && b < a + frames;
}

// The output bus's left and right channels when an effect can run in them directly: two distinct
// channels, neither of which holds input still to be read (a host processing in place gives each
// output channel its own input channel, which is fine); otherwise none.
struct OutPair {
  float* left = nullptr;
  float* right = nullptr;
};
OutPair in_place_channels(const clap_audio_buffer* in_bus, const clap_audio_buffer* side_bus,
                          const clap_audio_buffer* out, uint32_t frames) {
  if (!out || !out->data32 || out->channel_count < 2) return {};
  float* left = out->data32[0];
  float* right = out->data32[1];
  if (!left || !right || overlap(left, right, frames)) return {};
  const BusPair in = bus_pair(in_bus), side = bus_pair(side_bus);
  for (const float* o : {left, right})
    if (overlap(o, side.left, frames) || overlap(o, side.right, frames)) return {};
  // Each sub-block reads the left input, then the right, into the left output, then the right.
  const bool left_ok = !overlap(left, in.left, frames) || left == in.left;
  const bool right_input_kept = !overlap(left, in.right, frames) || in.right == in.left;
  const bool right_ok =
      !overlap(right, in.left, frames) && (!overlap(right, in.right, frames) || right == in.right);
  if (!left_ok || !right_input_kept || !right_ok) return {};
  return {left, right};
}

// Frames [pos, pos + n) of the output bus: one channel gets the average, channels 0 and 1 get
// left and right (nothing to copy where they are already there), any others silence.
void write_bus(clap_audio_buffer* bus, uint32_t pos, uint32_t n, const float* left, const float* right) {
  if (!bus || !bus->data32) return;
  for (uint32_t c = 0; c < bus->channel_count; ++c) {
    float* dst = bus->data32[c];
    if (!dst) continue;
    dst += pos;
    if (bus->channel_count == 1) {
      for (uint32_t i = 0; i < n; ++i) dst[i] = (left[i] + right[i]) * 0.5f;
      dsp::copy_flushing_subnormals(dst, dst, n);
    } else if (c < 2) {
      const float* src = c == 0 ? left : right;
      if (src != dst) dsp::copy_flushing_subnormals(src, dst, n);
    } else {
      std::fill_n(dst, n, 0.0f);
    }
  }
  bus->constant_mask = 0;
}

void send_midi(const clap_output_events* out, const dsp::MidiEvent& e, uint32_t pos) {
  if (!out || !out->try_push) return;
  clap_event_midi m{};
  m.header = {sizeof m, e.frame + pos, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
  m.port_index = 0;
  m.data[0] = e.data[0];
  m.data[1] = e.data[1];
  m.data[2] = e.len == 3 ? e.data[2] : 0;
  out->try_push(out, &m.header);
}

// The note effect's notes leave as note events, everything else as MIDI.
void send_note_or_midi(const clap_output_events* out, const dsp::MidiEvent& e, uint32_t pos) {
  const uint8_t kind = e.data[0] & 0xF0;
  if (!out || !out->try_push || e.len < 3 || (kind != 0x80 && kind != 0x90)) return send_midi(out, e, pos);
  const bool on = kind == 0x90 && e.data[2] > 0;
  clap_event_note n{};
  n.header = {sizeof n, e.frame + pos, CLAP_CORE_EVENT_SPACE_ID, uint16_t(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF),
              0};
  n.note_id = -1;
  n.port_index = 0;
  n.channel = int16_t(e.data[0] & 0x0F);
  n.key = int16_t(e.data[1] & 0x7F);
  n.velocity = on ? double(e.data[2]) / 127.0 : 0.0;
  out->try_push(out, &n.header);
}

// A core's predecessor rings out in a tail slot when the new core fades and the plug-in makes
// sound; otherwise it goes straight back to the main thread.
void retire_previous(Rt& rt, CoreBox previous) {
  if (rt.core->fade && rt.row.kind != KIND_NOTE_EFFECT)
    retire_to_tail(rt, std::move(previous));
  else
    rt.retired.give(previous);
}

// What every block and every active flush ends with: the notice for main-thread data, and a
// latency change reported once until the next activation. The host may see a new latency only
// across a restart, so the shared value stays the activation's: the main thread asks for the
// restart, and the next activation reads and reports the processor's new latency.
void finish(Instance& inst, Rt& rt) {
  Shared& shared = *inst.shared;
  if (rt.map_dirty) {
    rt.map_dirty = false;
    inst.raise(FLAG_NOTICE);
  }
  if (rt.core->processor->latency() != rt.latency_at_activation && !shared.is_set(FLAG_LATENCY))
    inst.raise(FLAG_LATENCY);
}

// Frames of silence in and quiet out after which the effect has nothing more to say.
uint64_t idle_reach(const Rt& rt) {
  const dsp::Processor& p = *rt.core->processor;
  return uint64_t(p.latency()) + uint64_t(p.reach_seconds() * double(rt.sample_rate));
}

// Renders frames [0, frames) in sub-blocks, each starting at the 16-frame boundary of the
// changes it applies.
void render(Rt& rt, const clap_process& record, const BlockTime& time) {
  const uint32_t frames = record.frames_count;
  const uint8_t kind = rt.row.kind;
  const clap_audio_buffer* main_in = record.audio_inputs_count >= 1 ? record.audio_inputs : nullptr;
  const clap_audio_buffer* side_in =
      record.audio_inputs_count >= 2 && record.audio_inputs ? record.audio_inputs + 1 : nullptr;
  clap_audio_buffer* out = record.audio_outputs_count >= 1 ? record.audio_outputs : nullptr;
  // An effect runs in the host's output channels where it can: the input is copied there once and
  // nothing is copied back.
  const OutPair in_place =
      kind == KIND_AUDIO_EFFECT ? in_place_channels(main_in, side_in, out, frames) : OutPair{};
  size_t next_change = 0, next_midi = 0;

  for (uint32_t pos = 0; pos < frames;) {
    size_t due = next_change;
    while (due < rt.changes.size() && boundary(rt.changes[due].frame) <= pos) ++due;
    if (due > next_change) rt.idle.wake();
    rt.apply_changes(next_change, due);
    next_change = due;
    uint32_t end = std::min(frames, pos + MAX_SUB_BLOCK);
    if (next_change < rt.changes.size()) end = std::min(end, boundary(rt.changes[next_change].frame));
    const uint32_t n = end - pos;

    rt.block_midi.clear();
    for (; next_midi < rt.timed_midi.size() && rt.timed_midi[next_midi].frame < end; ++next_midi) {
      dsp::MidiEvent e = rt.timed_midi[next_midi].event;
      e.frame = rt.timed_midi[next_midi].frame - std::min(pos, rt.timed_midi[next_midi].frame);
      rt.block_midi.push(e);
    }

    dsp::ProcessCtx& ctx = rt.ctx;
    ctx.midi = {};
    ctx.sidechain.reset();
    ctx.tempo_map = nullptr;
    ctx.bpm = time.bpm;
    ctx.meter[0] = time.meter[0];
    ctx.meter[1] = time.meter[1];
    ctx.position = time.position + pos;
    // The first sub-block starts on the block's beat: its two divisions would add 0.
    ctx.beat = pos == 0 ? time.beat + 0.0
                        : time.beat + static_cast<double>(pos) * time.bpm / 60.0 / static_cast<double>(rt.sample_rate);
    ctx.sample_rate = rt.sample_rate;
    ctx.playing = time.playing;

    if (kind == KIND_NOTE_EFFECT) {
      rt.midi_out.clear();
      rt.core->processor->process_midi(n, ctx, rt.block_midi.items(), 0, rt.midi_out);
      for (const auto& e : rt.midi_out.events()) send_note_or_midi(record.out_events, e, pos);
      pos = end;
      continue;
    }

    ctx.midi = rt.block_midi.items();
    const bool tails = tails_busy(rt);  // tails mix into the work arrays
    float* left = rt.main_left.data();
    float* right = rt.main_right.data();
    if (in_place.left && !tails) {
      left = in_place.left + pos;
      right = in_place.right + pos;
    }
    // Whether anything comes in: a sample that is not 0, in the input or the key, or a note.
    bool heard = !ctx.midi.empty();
    if (kind == KIND_INSTRUMENT) {
      std::fill_n(left, n, 0.0f);
      std::fill_n(right, n, 0.0f);
    } else {
      heard |= read_bus(main_in, pos, n, left, right);
    }
    if (rt.key_input && (rt.core->sidechain || !rt.key_switched) && side_in) {
      heard |= read_bus(side_in, pos, n, rt.sc_left.data(), rt.sc_right.data());
      ctx.sidechain = dsp::Sidechain{{rt.sc_left.data(), n}, {rt.sc_right.data(), n}};
    }
    if (tails && kind == KIND_AUDIO_EFFECT) {
      std::copy_n(rt.main_left.begin(), n, rt.dry_left.begin());
      std::copy_n(rt.main_right.begin(), n, rt.dry_right.begin());
    }
    // A sub-block that brings an effect nothing, with no tail ringing beside it.
    const bool silent = kind == KIND_AUDIO_EFFECT && !tails && !heard;
    if (silent && rt.idle.asleep) {
      std::fill_n(left, n, 0.0f);
      std::fill_n(right, n, 0.0f);
    } else {
      rt.core->processor->process({left, n}, {right, n}, ctx);
      if (silent)
        rt.idle.quiet_run(left, right, n, idle_reach(rt));
      else
        rt.idle.wake();
    }
    if (tails) run_tails(rt, n, ctx);
    write_bus(out, pos, n, left, right);
    pos = end;
  }
  rt.apply_changes(next_change, rt.changes.size());
}

}  // namespace

clap_process_status process(const clap_plugin* plugin, const clap_process* record) {
  if (!plugin || !record) return CLAP_PROCESS_ERROR;
  Instance& inst = Instance::of(plugin);
  Rt* rt = inst.runtime.get();
  if (!rt) return CLAP_PROCESS_ERROR;
  dsp::FlushDenormals no_denormals;
  dsp::AudioThreadMark audio_thread;
  Shared& shared = *inst.shared;

  // Boxes that found a return ring full in an earlier block.
  if (rt->retired.retry() | rt->returned.retry()) inst.raise(FLAG_RETIRED);
  // A kit installed since the last block: the main thread builds a core that reads the state again.
  if (rt->library_watch) {
    const uint64_t now = dsp::tonnell::library::generation();
    if (now != *rt->library_watch) {
      rt->library_watch = now;
      inst.raise(FLAG_KIT_LIBRARY);
    }
  }
  if (CoreBox previous = rt->take_new(shared)) {
    rt->idle.wake();
    retire_previous(*rt, std::move(previous));
    inst.raise(FLAG_RETIRED);
  }
  if (auto object = rt->prebuilt.pop()) {
    rt->idle.wake();
    if (*object) rt->core->processor->install_prebuilt(**object);
    rt->returned.give(*object);
    inst.raise(FLAG_RETIRED);
  }
  if (shared.is_set(FLAG_APPLY_MAP)) {
    shared.clear(FLAG_APPLY_MAP);
    rt->idle.wake();
    rt->core->processor->set_params(rt->core->params);
  }

  const BlockTime time = read_transport(record->transport, rt->sample_rate, rt->running_position);
  shared.tempo.store(time.bpm, std::memory_order_relaxed);
  shared.playing.store(time.playing, std::memory_order_relaxed);
  shared.position.store(
      static_cast<double>(time.position) / std::max(static_cast<double>(rt->sample_rate), 1.0),
      std::memory_order_relaxed);

  rt->gather(shared, record->in_events, std::max<uint32_t>(record->frames_count, 1), inst.gui_consumer,
             record->out_events, true);
  render(*rt, *record, time);
  if (time.playing) rt->running_position = time.position + record->frames_count;
  finish(inst, *rt);
  return CLAP_PROCESS_CONTINUE;
}

void flush_active(Instance& inst, const clap_input_events* in, const clap_output_events* out) {
  Rt* rt = inst.runtime.get();
  if (!rt) return;
  rt->gather(*inst.shared, in, 1, inst.gui_consumer, out, false);
  rt->apply_changes(0, rt->changes.size());
  finish(inst, *rt);
}

}  // namespace plenvor::clap
