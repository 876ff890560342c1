// Plenvor plug-in ABI: the timestamped event records exchanged during
// processing (notes, parameters, transport, MIDI) and the input/output
// event queues that carry them.
#pragma once

#include "clap_abi/common.h"

extern "C" {

// ---------------------------------------------------------------------------
// Common header placed at the start of every event record.

struct clap_event_header {
  uint32_t size;      // byte size of the whole record, header included
  uint32_t time;      // frame offset inside the current block
  uint16_t space_id;  // namespace of `type`; CLAP_CORE_EVENT_SPACE_ID for ours
  uint16_t type;      // one of the CLAP_EVENT_* ids below
  uint32_t flags;     // CLAP_EVENT_IS_LIVE | CLAP_EVENT_DONT_RECORD
};

inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Header flag bits.
inline constexpr uint32_t CLAP_EVENT_IS_LIVE = 1u << 0;      // played live
inline constexpr uint32_t CLAP_EVENT_DONT_RECORD = 1u << 1;  // keep off tape

// Event type ids in the core space.
inline constexpr uint16_t CLAP_EVENT_NOTE_ON = 0;
inline constexpr uint16_t CLAP_EVENT_NOTE_OFF = 1;
inline constexpr uint16_t CLAP_EVENT_NOTE_CHOKE = 2;
inline constexpr uint16_t CLAP_EVENT_NOTE_END = 3;
inline constexpr uint16_t CLAP_EVENT_NOTE_EXPRESSION = 4;
inline constexpr uint16_t CLAP_EVENT_PARAM_VALUE = 5;
inline constexpr uint16_t CLAP_EVENT_PARAM_MOD = 6;
inline constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_BEGIN = 7;
inline constexpr uint16_t CLAP_EVENT_PARAM_GESTURE_END = 8;
inline constexpr uint16_t CLAP_EVENT_TRANSPORT = 9;
inline constexpr uint16_t CLAP_EVENT_MIDI = 10;
inline constexpr uint16_t CLAP_EVENT_MIDI_SYSEX = 11;
inline constexpr uint16_t CLAP_EVENT_MIDI2 = 12;

// ---------------------------------------------------------------------------
// Notes. In the addressing fields (note_id, port_index, channel, key) a value
// of -1 is a wildcard.

// Used for NOTE_ON, NOTE_OFF, NOTE_CHOKE and NOTE_END.
struct clap_event_note {
  clap_event_header header;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;  // 0..15
  int16_t key;      // 0..127
  double velocity;  // 0..1
};

typedef int32_t clap_note_expression;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_VOLUME = 0;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_PAN = 1;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_TUNING = 2;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_VIBRATO = 3;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_EXPRESSION = 4;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5;
inline constexpr clap_note_expression CLAP_NOTE_EXPRESSION_PRESSURE = 6;

// Value ranges: volume 0..4 (linear gain), pan 0..1 (0.5 centre), tuning in
// semitones, the others 0..1.
struct clap_event_note_expression {
  clap_event_header header;
  clap_note_expression expression_id;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};

// ---------------------------------------------------------------------------
// Parameters.

struct clap_event_param_value {
  clap_event_header header;
  clap_id param_id;
  void* cookie;  // opaque value from clap_param_info, may be null
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};

struct clap_event_param_mod {
  clap_event_header header;
  clap_id param_id;
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double amount;  // offset added on top of the plain value
};

// Used for PARAM_GESTURE_BEGIN and PARAM_GESTURE_END.
struct clap_event_param_gesture {
  clap_event_header header;
  clap_id param_id;
};

// ---------------------------------------------------------------------------
// Transport. Musical and wall-clock positions are signed fixed-point numbers
// with 31 fractional bits.

typedef int64_t clap_beattime;
typedef int64_t clap_sectime;

inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t{1} << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t{1} << 31;

typedef uint32_t clap_transport_flags;
inline constexpr clap_transport_flags CLAP_TRANSPORT_HAS_TEMPO = 1u << 0;
inline constexpr clap_transport_flags CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1;
inline constexpr clap_transport_flags CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2;
inline constexpr clap_transport_flags CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3;
inline constexpr clap_transport_flags CLAP_TRANSPORT_IS_PLAYING = 1u << 4;
inline constexpr clap_transport_flags CLAP_TRANSPORT_IS_RECORDING = 1u << 5;
inline constexpr clap_transport_flags CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6;
inline constexpr clap_transport_flags CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7;

struct clap_event_transport {
  clap_event_header header;
  uint32_t flags;  // clap_transport_flags; each gates the fields it names

  clap_beattime song_pos_beats;
  clap_sectime song_pos_seconds;

  double tempo;      // beats per minute
  double tempo_inc;  // tempo change per frame until the next transport event

  clap_beattime loop_start_beats;
  clap_beattime loop_end_beats;
  clap_sectime loop_start_seconds;
  clap_sectime loop_end_seconds;

  clap_beattime bar_start;  // position where the current bar began
  int32_t bar_number;       // the bar at song position 0 is bar 0

  uint16_t tsig_num;
  uint16_t tsig_denom;
};

// ---------------------------------------------------------------------------
// MIDI.

struct clap_event_midi {
  clap_event_header header;
  uint16_t port_index;
  uint8_t data[3];
};

// `buffer` is only valid for the duration of the call that delivers it.
struct clap_event_midi_sysex {
  clap_event_header header;
  uint16_t port_index;
  const uint8_t* buffer;
  uint32_t size;
};

struct clap_event_midi2 {
  clap_event_header header;
  uint16_t port_index;
  uint32_t data[4];
};

// ---------------------------------------------------------------------------
// Event queues. Input events arrive sorted by time.

struct clap_input_events {
  void* ctx;  // owned by the host

  // Number of events in the queue.
  // [audio-thread] (or [main-thread] during a parameter flush while inactive)
  uint32_t (*size)(const clap_input_events* list);

  // Event at `index`; the pointer lives until the call it was given to ends.
  // [audio-thread] (or [main-thread] during a parameter flush while inactive)
  const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};

struct clap_output_events {
  void* ctx;  // owned by the host

  // Copies the event into the host's queue; false if it could not be queued.
  // [audio-thread] (or [main-thread] during a parameter flush while inactive)
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

}  // extern "C"

// ---------------------------------------------------------------------------
// Layout checks (LP64).

static_assert(sizeof(clap_event_header) == 16);
static_assert(alignof(clap_event_header) == 4);
static_assert(offsetof(clap_event_header, size) == 0);
static_assert(offsetof(clap_event_header, time) == 4);
static_assert(offsetof(clap_event_header, space_id) == 8);
static_assert(offsetof(clap_event_header, type) == 10);
static_assert(offsetof(clap_event_header, flags) == 12);

static_assert(sizeof(clap_event_note) == 40);
static_assert(offsetof(clap_event_note, header) == 0);
static_assert(offsetof(clap_event_note, note_id) == 16);
static_assert(offsetof(clap_event_note, port_index) == 20);
static_assert(offsetof(clap_event_note, channel) == 22);
static_assert(offsetof(clap_event_note, key) == 24);
static_assert(offsetof(clap_event_note, velocity) == 32);

static_assert(sizeof(clap_event_note_expression) == 40);
static_assert(offsetof(clap_event_note_expression, header) == 0);
static_assert(offsetof(clap_event_note_expression, expression_id) == 16);
static_assert(offsetof(clap_event_note_expression, note_id) == 20);
static_assert(offsetof(clap_event_note_expression, port_index) == 24);
static_assert(offsetof(clap_event_note_expression, channel) == 26);
static_assert(offsetof(clap_event_note_expression, key) == 28);
static_assert(offsetof(clap_event_note_expression, value) == 32);

static_assert(sizeof(clap_event_param_value) == 56);
static_assert(offsetof(clap_event_param_value, header) == 0);
static_assert(offsetof(clap_event_param_value, param_id) == 16);
static_assert(offsetof(clap_event_param_value, cookie) == 24);
static_assert(offsetof(clap_event_param_value, note_id) == 32);
static_assert(offsetof(clap_event_param_value, port_index) == 36);
static_assert(offsetof(clap_event_param_value, channel) == 38);
static_assert(offsetof(clap_event_param_value, key) == 40);
static_assert(offsetof(clap_event_param_value, value) == 48);

static_assert(sizeof(clap_event_param_mod) == 56);
static_assert(offsetof(clap_event_param_mod, header) == 0);
static_assert(offsetof(clap_event_param_mod, param_id) == 16);
static_assert(offsetof(clap_event_param_mod, cookie) == 24);
static_assert(offsetof(clap_event_param_mod, note_id) == 32);
static_assert(offsetof(clap_event_param_mod, port_index) == 36);
static_assert(offsetof(clap_event_param_mod, channel) == 38);
static_assert(offsetof(clap_event_param_mod, key) == 40);
static_assert(offsetof(clap_event_param_mod, amount) == 48);

static_assert(sizeof(clap_event_param_gesture) == 20);
static_assert(offsetof(clap_event_param_gesture, header) == 0);
static_assert(offsetof(clap_event_param_gesture, param_id) == 16);

static_assert(sizeof(clap_event_transport) == 104);
static_assert(offsetof(clap_event_transport, header) == 0);
static_assert(offsetof(clap_event_transport, flags) == 16);
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24);
static_assert(offsetof(clap_event_transport, song_pos_seconds) == 32);
static_assert(offsetof(clap_event_transport, tempo) == 40);
static_assert(offsetof(clap_event_transport, tempo_inc) == 48);
static_assert(offsetof(clap_event_transport, loop_start_beats) == 56);
static_assert(offsetof(clap_event_transport, loop_end_beats) == 64);
static_assert(offsetof(clap_event_transport, loop_start_seconds) == 72);
static_assert(offsetof(clap_event_transport, loop_end_seconds) == 80);
static_assert(offsetof(clap_event_transport, bar_start) == 88);
static_assert(offsetof(clap_event_transport, bar_number) == 96);
static_assert(offsetof(clap_event_transport, tsig_num) == 100);
static_assert(offsetof(clap_event_transport, tsig_denom) == 102);

static_assert(sizeof(clap_event_midi) == 24);
static_assert(offsetof(clap_event_midi, header) == 0);
static_assert(offsetof(clap_event_midi, port_index) == 16);
static_assert(offsetof(clap_event_midi, data) == 18);

static_assert(sizeof(clap_event_midi_sysex) == 40);
static_assert(offsetof(clap_event_midi_sysex, header) == 0);
static_assert(offsetof(clap_event_midi_sysex, port_index) == 16);
static_assert(offsetof(clap_event_midi_sysex, buffer) == 24);
static_assert(offsetof(clap_event_midi_sysex, size) == 32);

static_assert(sizeof(clap_event_midi2) == 36);
static_assert(offsetof(clap_event_midi2, header) == 0);
static_assert(offsetof(clap_event_midi2, port_index) == 16);
static_assert(offsetof(clap_event_midi2, data) == 20);

static_assert(sizeof(clap_input_events) == 24);
static_assert(offsetof(clap_input_events, ctx) == 0);
static_assert(offsetof(clap_input_events, size) == 8);
static_assert(offsetof(clap_input_events, get) == 16);

static_assert(sizeof(clap_output_events) == 16);
static_assert(offsetof(clap_output_events, ctx) == 0);
static_assert(offsetof(clap_output_events, try_push) == 8);

static_assert(CLAP_BEATTIME_FACTOR == 2147483648LL);
static_assert(CLAP_SECTIME_FACTOR == 2147483648LL);
static_assert(CLAP_EVENT_IS_LIVE == 1 && CLAP_EVENT_DONT_RECORD == 2);
static_assert(CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL == 128);
static_assert(CLAP_EVENT_MIDI2 == 12 && CLAP_EVENT_TRANSPORT == 9);
