// Plenvor plug-in ABI: audio port layout extension ("clap.audio-ports"):
// the plug-in lists its audio inputs and outputs, the host is told when the
// list changes.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";

// Well-known values for clap_audio_port_info::port_type.
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

// clap_audio_port_info::flags bits.
inline constexpr uint32_t CLAP_AUDIO_PORT_IS_MAIN = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3;

struct clap_audio_port_info {
  clap_id id;  // stable, unique among ports of the same direction
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;

  // CLAP_PORT_MONO, CLAP_PORT_STEREO, another type string, or null.
  const char* port_type;

  // Id of the port on the other side that may share buffers with this one
  // (in-place processing), or CLAP_INVALID_ID.
  clap_id in_place_pair;
};

struct clap_plugin_audio_ports {
  // Number of input (is_input) or output ports.
  // [main-thread]
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);

  // Fills `info` for the port at `index`; false if out of range.
  // [main-thread]
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

// Rescan flags for clap_host_audio_ports::rescan. All but NAMES need the
// plug-in to be inactive.
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4;
inline constexpr uint32_t CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5;

struct clap_host_audio_ports {
  // True if the host can handle a rescan carrying `flag`.
  // [main-thread]
  bool (*is_rescan_flag_supported)(const clap_host* host, uint32_t flag);

  // Tells the host which aspects of the port list changed.
  // [main-thread]
  void (*rescan)(const clap_host* host, uint32_t flags);
};

}  // extern "C"

static_assert(sizeof(clap_audio_port_info) == 288);
static_assert(offsetof(clap_audio_port_info, id) == 0);
static_assert(offsetof(clap_audio_port_info, name) == 4);
static_assert(offsetof(clap_audio_port_info, flags) == 260);
static_assert(offsetof(clap_audio_port_info, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info, port_type) == 272);
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 280);

static_assert(sizeof(clap_plugin_audio_ports) == 16);
static_assert(offsetof(clap_plugin_audio_ports, count) == 0);
static_assert(offsetof(clap_plugin_audio_ports, get) == 8);

static_assert(sizeof(clap_host_audio_ports) == 16);
static_assert(offsetof(clap_host_audio_ports, is_rescan_flag_supported) == 0);
static_assert(offsetof(clap_host_audio_ports, rescan) == 8);

static_assert(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE == 8);
static_assert(CLAP_AUDIO_PORTS_RESCAN_LIST == 32);
