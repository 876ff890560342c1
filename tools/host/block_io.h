// The host-side buffers and event queues handed to the plug-in's process call.
#pragma once

#include <cstdint>
#include <vector>

#include "clap_abi/clap_abi.h"

namespace plenvor::host {

// Parameter changes and notes the host sends, kept sorted by time as CLAP requires (events of
// the same time stay in the order they were added).
class InputEvents {
 public:
  InputEvents();
  void add(uint32_t time, clap_id id, double value);
  // A note on or off (CLAP_EVENT_NOTE_ON / _OFF) on port 0, velocity 0..1, no note id.
  void add_note(uint32_t time, uint16_t type, int16_t key, int16_t channel, double velocity);
  // A three-byte MIDI message (CLAP_EVENT_MIDI) on port 0.
  void add_midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
  void clear() { events_.clear(); }
  const clap_input_events* queue() const { return &queue_; }

 private:
  union Event {
    clap_event_header header;
    clap_event_param_value param;
    clap_event_note note;
    clap_event_midi midi;
  };
  void insert(const Event& e);
  static uint32_t size(const clap_input_events* q);
  static const clap_event_header* get(const clap_input_events* q, uint32_t index);

  std::vector<Event> events_;
  clap_input_events queue_{};
};

// One note or MIDI event the plug-in sent, at its frame from the start of the rendering.
struct SentEvent {
  uint64_t frame = 0;
  uint8_t data[3] = {};
  uint8_t len = 0;
};

// Accepts whatever the plug-in sends back and counts it; with `record` on, also keeps its note and
// MIDI events (as MIDI messages) at their frames, `block_start` being the frame of the block.
class OutputSink {
 public:
  OutputSink();
  const clap_output_events* queue() const { return &queue_; }
  uint32_t received = 0;
  uint32_t notes_on = 0;  // of `received`, the note-ons
  // The parameter events among them: the plug-in's own edits (its editor's), as a DAW records them.
  struct ParamEvents {
    uint32_t gesture_begins = 0, gesture_ends = 0, values = 0;
  } params;
  bool record = false;
  uint64_t block_start = 0;
  std::vector<SentEvent> sent;

 private:
  static bool try_push(const clap_output_events* q, const clap_event_header* e);
  clap_output_events queue_{};
};

// Planar 32-bit buffers for one main input, an optional sidechain and one output.
class BlockIo {
 public:
  // A channel count of 0 leaves that bus out. In place, the output bus hands the plug-in the
  // main input's own arrays (its channel count is the input's).
  BlockIo(uint32_t max_block, uint32_t in_channels, uint32_t sidechain_channels, uint32_t out_channels,
          bool in_place = false);
  BlockIo(const BlockIo&) = delete;
  BlockIo& operator=(const BlockIo&) = delete;

  // Channel pointer arrays of the main input and the sidechain.
  float* const* inputs() { return input_ptrs_.data(); }
  float* const* sidechains() { return sidechain_ptrs_.data(); }
  float* const* outputs() { return output_ptrs_.data(); }
  const float* output(uint32_t c) const { return in_place_ ? inputs_[c].data() : outputs_[c].data(); }
  uint32_t output_channels() const { return out_bus_.channel_count; }

  // The process record for a block of `frames` frames, with the transport when one is given.
  const clap_process* process(uint32_t frames, int64_t steady_time, const clap_input_events* in,
                              const clap_output_events* out, const clap_event_transport* transport = nullptr);

 private:
  static void bind(std::vector<std::vector<float>>& chans, std::vector<float*>& ptrs, clap_audio_buffer& bus);

  std::vector<std::vector<float>> inputs_, sidechains_, outputs_;
  std::vector<float*> input_ptrs_, sidechain_ptrs_, output_ptrs_;
  clap_audio_buffer in_buses_[2] = {};
  clap_audio_buffer out_bus_{};
  uint32_t in_bus_count_ = 0;
  bool in_place_ = false;
  clap_process process_{};
};

}  // namespace plenvor::host
