// Plenvor plug-in ABI: audio buffers, the per-block processing context and
// the status a plug-in returns from processing.
#pragma once

#include "clap_abi/events.h"

extern "C" {

// One audio port's buffers for a block. Exactly one of data32 / data64 is
// non-null; each points at `channel_count` channel pointers.
struct clap_audio_buffer {
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;        // latency from/to the port, in frames
  uint64_t constant_mask;  // bit N set: channel N holds one value all block
};

struct clap_process {
  // Running frame counter, or -1 if the host does not provide one.
  int64_t steady_time;

  // Frames to process in this block.
  uint32_t frames_count;

  // Transport state at the first frame of the block; null while the
  // plug-in is free-running (e.g. no timeline).
  const clap_event_transport* transport;

  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;

  // Incoming events, sorted by time; outgoing events must be pushed in
  // time order too.
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};

typedef int32_t clap_process_status;

// Processing failed; the output buffers must be discarded.
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
// Keep calling process(), the plug-in is producing sound.
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
// Keep processing until the output is silent, then the host may sleep us.
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
// Rely on the tail extension to decide when processing can stop.
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
// Nothing left to do until new input events or audio arrive.
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

}  // extern "C"

static_assert(sizeof(clap_audio_buffer) == 32);
static_assert(offsetof(clap_audio_buffer, data32) == 0);
static_assert(offsetof(clap_audio_buffer, data64) == 8);
static_assert(offsetof(clap_audio_buffer, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer, latency) == 20);
static_assert(offsetof(clap_audio_buffer, constant_mask) == 24);

static_assert(sizeof(clap_process) == 64);
static_assert(offsetof(clap_process, steady_time) == 0);
static_assert(offsetof(clap_process, frames_count) == 8);
static_assert(offsetof(clap_process, transport) == 16);
static_assert(offsetof(clap_process, audio_inputs) == 24);
static_assert(offsetof(clap_process, audio_outputs) == 32);
static_assert(offsetof(clap_process, audio_inputs_count) == 40);
static_assert(offsetof(clap_process, audio_outputs_count) == 44);
static_assert(offsetof(clap_process, in_events) == 48);
static_assert(offsetof(clap_process, out_events) == 56);

static_assert(sizeof(clap_process_status) == 4);
static_assert(CLAP_PROCESS_ERROR == 0 && CLAP_PROCESS_CONTINUE == 1 &&
              CLAP_PROCESS_CONTINUE_IF_NOT_QUIET == 2 && CLAP_PROCESS_TAIL == 3 && CLAP_PROCESS_SLEEP == 4);
