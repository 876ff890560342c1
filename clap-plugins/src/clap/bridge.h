// The real-time bridge of a plug-in instance: the atomics shared by instance, editor and audio
// thread, the lock-free rings between them, and the audio thread's runtime with its event
// gathering. Nothing here allocates, frees, locks or waits on the audio thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "clap/desc.h"
#include "clap/idle.h"
#include "clap/params.h"
#include "clap_abi/events.h"
#include "dsp/processor.h"
#include "spsc/ring.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::clap {

// Bits of Shared::flags.
inline constexpr uint32_t FLAG_LATENCY = 1;       // the processor's latency changed (audio -> main)
inline constexpr uint32_t FLAG_NOTICE = 2;        // the parameter map needs main-thread data
inline constexpr uint32_t FLAG_APPLY_MAP = 4;     // hand the whole map to the processor (main -> audio)
inline constexpr uint32_t FLAG_RETIRED = 8;       // retired objects wait on the return rings
inline constexpr uint32_t FLAG_KIT_LIBRARY = 16;  // the drum-kit library changed

inline constexpr size_t GUI_RING_CAPACITY = 1024;
inline constexpr size_t CORE_RING_CAPACITY = 8;
inline constexpr size_t EVENT_CAPACITY = 4096;   // changes, timed MIDI and every MIDI list
inline constexpr size_t PENDING_NOTES = 32;      // editor notes waiting for the next block
inline constexpr size_t RELEASE_RESERVE = 64;    // places of the timed MIDI list kept for releases
inline constexpr uint32_t MAX_SUB_BLOCK = 1024;  // frames; every working buffer holds this many
inline constexpr size_t TAIL_SLOTS = 4;
// Objects that found a return ring full wait here for a later block.
inline constexpr size_t HELD_CAPACITY = 32;

// The atomics shared by reference count between instance, editor and audio thread.
struct Shared {
  explicit Shared(const Table& table);
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // Parameter values in table order, always cleaned, as the bits of 64-bit floats (relaxed).
  double value(uint32_t index) const;
  void set_value(uint32_t index, double v);
  size_t value_count() const { return count; }

  // The audio side asks the main thread for work with these; the caller then requests a
  // main-thread callback.
  void raise(uint32_t bits) { flags.fetch_or(bits); }
  void clear(uint32_t bits) { flags.fetch_and(~bits); }
  bool is_set(uint32_t bit) const { return (flags.load(std::memory_order_acquire) & bit) != 0; }

  std::unique_ptr<std::atomic<uint64_t>[]> values;
  size_t count = 0;
  std::atomic<std::shared_ptr<dsp::FxTap>> tap;  // what the editor's meters read
  std::atomic<double> tempo{120.0};
  std::atomic<double> position{0.0};  // seconds at the start of the last block
  std::atomic<uint32_t> flags{0};
  std::atomic<uint32_t> latency{0};
  std::atomic<uint32_t> dropped{0};  // events that did not fit a list
  std::atomic<bool> active{false};
  std::atomic<bool> playing{false};
};

// An editor event (editor -> audio thread).
struct GuiEv {
  enum Kind : uint8_t { GESTURE_BEGIN = 0, SET = 1, GESTURE_END = 2, NOTE_ON = 3, NOTE_OFF = 4, STOP = 255 };
  uint8_t kind = SET;
  uint8_t a = 0;       // note number
  uint8_t b = 0;       // velocity
  uint32_t index = 0;  // parameter position in the table
  double value = 0.0;
};

// One parameter change of a block.
struct PEv {
  double value = 0.0;  // cleaned
  uint32_t frame = 0;  // where it takes effect in the block; 0 for the editor's
  uint32_t index = 0;  // position in the table
};

// [audio-thread or main-thread] Reports an editor gesture or value to the host as its parameter
// event; other kinds, positions outside the table and hosts without try_push get nothing.
void report_editor_event(const Table& table, const GuiEv& ev, const clap_output_events* out);

// The cleaned change of a host parameter-value event of the core event space, or none for any
// other event and for ids the table lacks. Allocation-free.
std::optional<PEv> host_param_value(const Table& table, const clap_event_header* h, uint32_t frame);

// A MIDI event of a block; the event's own offset stays 0 until the block is cut.
struct TimedMidi {
  uint32_t frame = 0;
  dsp::MidiEvent event;
};

// One processing core: built on the main thread, run by the audio thread, freed on the main
// thread.
struct Core {
  dsp::ProcessorBox processor;
  dsp::ParamMap params;  // what the processor was given; kept equal to the latest changes
  // The entry of `params` of each table position, null where the map holds no such name:
  // resolved once when the core is built, so a change costs no look-up by name.
  std::vector<double*> entries;
  bool sidechain = false;  // the boundary's "sc_external" switch
  bool fade = false;       // sent for editor edits: the predecessor rings out in a tail slot

  // [main-thread] Resolves `entries` for the table, after `params` has its final names.
  void bind(const Table& table);
  // The map entry of a table position, or null.
  double* entry(uint32_t index) const { return index < entries.size() ? entries[index] : nullptr; }
};
using CoreBox = std::unique_ptr<Core>;
using PrebuiltBox = std::unique_ptr<dsp::Prebuilt>;

// A retired core still sounding.
struct Tail {
  CoreBox core;
  uint64_t elapsed = 0;  // frames run since it retired
  uint64_t quiet = 0;    // frames in a row whose peak stayed below the silence threshold
};

// A list of fixed capacity, allocated once; pushes beyond it fail and leave the item with the
// caller. Clearing keeps the storage.
template <class T>
class Bounded {
 public:
  explicit Bounded(size_t capacity) : capacity_(capacity) { items_.reserve(capacity); }

  bool push(T& item) {
    if (items_.size() >= capacity_) return false;
    items_.push_back(std::move(item));
    return true;
  }
  bool push(T&& item) { return push(item); }
  void clear() { items_.clear(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T& back() { return items_.back(); }
  // Only for items already moved out: nothing is freed.
  void drop_back() { items_.pop_back(); }
  std::span<const T> items() const { return items_; }

 private:
  std::vector<T> items_;
  size_t capacity_;
};

// The audio thread's way back to the main thread for boxes it may not free: the return ring,
// and a store for boxes that found the ring full.
template <class T>
class ReturnPath {
 public:
  explicit ReturnPath(spsc::Producer<T> ring) : ring_(std::move(ring)), held_(HELD_CAPACITY) {}

  // Hands the box back. With the ring and the store both full it is abandoned, never freed.
  void give(T& box) {
    if (ring_.push(box) || held_.push(box)) return;
    static_cast<void>(box.release());
  }
  // Moves held boxes onto the ring while it has room; answers whether any moved.
  bool retry() {
    bool moved = false;
    while (!held_.empty() && ring_.push(held_.back())) {
      held_.drop_back();
      moved = true;
    }
    return moved;
  }
  size_t held() const { return held_.size(); }

 private:
  spsc::Producer<T> ring_;
  Bounded<T> held_;
};

// The main thread's ends of the four core rings, kept by the instance while it is active.
struct MainEnds {
  spsc::Producer<CoreBox> new_cores;
  spsc::Consumer<CoreBox> retired;
  spsc::Producer<PrebuiltBox> prebuilt;
  spsc::Consumer<PrebuiltBox> returned;
};

// The audio thread's ends, given to the runtime.
struct AudioEnds {
  spsc::Consumer<CoreBox> new_cores;
  spsc::Producer<CoreBox> retired;
  spsc::Consumer<PrebuiltBox> prebuilt;
  spsc::Producer<PrebuiltBox> returned;
};

// [main-thread] The four rings of a new activation.
std::pair<MainEnds, AudioEnds> make_core_rings();

// The audio thread's runtime, from activation to deactivation. Built and dropped on the main
// thread; owned by the audio thread in between.
struct Rt {
  Rt(const Def& row, const Table& table, CoreBox core, AudioEnds ends, float sample_rate,
     uint32_t latency_at_activation, bool prebuilds, std::optional<uint64_t> library_watch);
  Rt(const Rt&) = delete;
  Rt& operator=(const Rt&) = delete;

  // [audio-thread, or main-thread for an inactive flush] Refills `changes` and `timed_midi`
  // for a block of `frames` (>= 1) frames: editor events first (at frame 0, in queue order, up
  // to a stop event), then the host's in host order. Stores every accepted value in `shared`
  // and reports the editor's gestures and values to the host. `active`: audio follows.
  void gather(Shared& shared, const clap_input_events* in, uint32_t frames, spsc::Consumer<GuiEv>& gui,
              const clap_output_events* out, bool active);

  // [audio-thread] Installs at most one new core from the ring; answers the core it replaced,
  // which the caller retires. The new core is brought up to date with `shared`.
  CoreBox take_new(const Shared& shared);

  // [audio-thread] Applies one change to the core in use; answers false when the processor
  // declined it and wants the whole map.
  bool apply(uint32_t index, double value);
  // Applies changes[from, to) in order; one set_params with the whole map if any was declined.
  void apply_changes(size_t from, size_t to);

  std::optional<uint64_t> library_watch;  // drum-kit library generation last seen
  Bounded<PEv> changes{EVENT_CAPACITY};
  Bounded<TimedMidi> timed_midi{EVENT_CAPACITY};
  Bounded<dsp::MidiEvent> block_midi{EVENT_CAPACITY};
  std::vector<dsp::MidiEvent> midi_out_storage = std::vector<dsp::MidiEvent>(EVENT_CAPACITY);
  dsp::MidiOut midi_out{midi_out_storage};
  Bounded<dsp::MidiEvent> pending_notes{PENDING_NOTES};
  Bounded<dsp::MidiEvent> tail_midi{EVENT_CAPACITY};
  std::vector<float> main_left, main_right, sc_left, sc_right, tail_left, tail_right, dry_left, dry_right;

  CoreBox core;
  spsc::Consumer<CoreBox> new_cores;
  ReturnPath<CoreBox> retired;
  spsc::Consumer<PrebuiltBox> prebuilt;
  ReturnPath<PrebuiltBox> returned;

  const Def& row;
  const Table& table;
  uint64_t running_position = 0;
  std::array<std::optional<Tail>, TAIL_SLOTS> tails;
  Idle idle;  // an effect's sleep through silence
  float sample_rate;
  uint32_t latency_at_activation;
  bool prebuilds;
  bool map_dirty = false;
  // Whether the row takes a key on a second input, and whether a switch decides if it is read.
  const bool key_input, key_switched;
  // The context handed to the processor, refilled for each sub-block: kept here, so that a call
  // builds none.
  dsp::ProcessCtx ctx;

 private:
  void gather_editor(Shared& shared, spsc::Consumer<GuiEv>& gui, const clap_output_events* out, bool active);
  void gather_host(Shared& shared, const clap_input_events* in, uint32_t frames);
  void add_midi(Shared& shared, uint32_t frame, const dsp::MidiEvent& e);
  void add_note(Shared& shared, uint32_t frame, uint16_t type, const clap_event_note& n);
};

}  // namespace plenvor::clap
