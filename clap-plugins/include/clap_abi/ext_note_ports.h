// Plenvor plug-in ABI: note port extension ("clap.note-ports"): the plug-in
// lists its note inputs/outputs and the event dialects each one speaks.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

// Dialect bits for supported_dialects / preferred_dialect.
typedef uint32_t clap_note_dialect;
inline constexpr clap_note_dialect CLAP_NOTE_DIALECT_CLAP = 1u << 0;
inline constexpr clap_note_dialect CLAP_NOTE_DIALECT_MIDI = 1u << 1;
inline constexpr clap_note_dialect CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2;
inline constexpr clap_note_dialect CLAP_NOTE_DIALECT_MIDI2 = 1u << 3;

struct clap_note_port_info {
  clap_id id;                   // stable, unique among ports of the same direction
  uint32_t supported_dialects;  // bit set of clap_note_dialect
  uint32_t preferred_dialect;   // exactly one clap_note_dialect bit
  char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports {
  // Number of input (is_input) or output note ports.
  // [main-thread]
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);

  // Fills `info` for the port at `index`; false if out of range.
  // [main-thread]
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};

// Rescan flags for clap_host_note_ports::rescan.
inline constexpr uint32_t CLAP_NOTE_PORTS_RESCAN_ALL = 1u << 0;  // inactive
inline constexpr uint32_t CLAP_NOTE_PORTS_RESCAN_NAMES = 1u << 1;

struct clap_host_note_ports {
  // Dialects the host can send and receive (clap_note_dialect bits).
  // [main-thread]
  uint32_t (*supported_dialects)(const clap_host* host);

  // Tells the host the note port list changed.
  // [main-thread]
  void (*rescan)(const clap_host* host, uint32_t flags);
};

}  // extern "C"

static_assert(sizeof(clap_note_port_info) == 268);
static_assert(offsetof(clap_note_port_info, id) == 0);
static_assert(offsetof(clap_note_port_info, supported_dialects) == 4);
static_assert(offsetof(clap_note_port_info, preferred_dialect) == 8);
static_assert(offsetof(clap_note_port_info, name) == 12);

static_assert(sizeof(clap_plugin_note_ports) == 16);
static_assert(offsetof(clap_plugin_note_ports, count) == 0);
static_assert(offsetof(clap_plugin_note_ports, get) == 8);

static_assert(sizeof(clap_host_note_ports) == 16);
static_assert(offsetof(clap_host_note_ports, supported_dialects) == 0);
static_assert(offsetof(clap_host_note_ports, rescan) == 8);

static_assert(CLAP_NOTE_DIALECT_CLAP == 1 && CLAP_NOTE_DIALECT_MIDI == 2 && CLAP_NOTE_DIALECT_MIDI_MPE == 4 &&
              CLAP_NOTE_DIALECT_MIDI2 == 8);
static_assert(CLAP_NOTE_PORTS_RESCAN_ALL == 1 && CLAP_NOTE_PORTS_RESCAN_NAMES == 2);
