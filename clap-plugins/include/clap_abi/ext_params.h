// Plenvor plug-in ABI: parameter extension ("clap.params"): the plug-in
// publishes its parameters, converts values to and from text, and exchanges
// parameter events outside of process() through flush().
#pragma once

#include "clap_abi/events.h"
#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

typedef uint32_t clap_param_info_flags;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_STEPPED = 1u << 0;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_PERIODIC = 1u << 1;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_HIDDEN = 1u << 2;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_READONLY = 1u << 3;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_BYPASS = 1u << 4;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE = 1u << 5;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE = 1u << 10;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14;
inline constexpr clap_param_info_flags CLAP_PARAM_REQUIRES_PROCESS = 1u << 15;
inline constexpr clap_param_info_flags CLAP_PARAM_IS_ENUM = 1u << 16;

struct clap_param_info {
  clap_id id;  // stable across versions and sessions
  clap_param_info_flags flags;

  // Opaque value echoed back in parameter events for fast lookup; may be
  // null. Invalidated by a CLAP_PARAM_RESCAN_INFO rescan.
  void* cookie;

  char name[CLAP_NAME_SIZE];    // display name
  char module[CLAP_PATH_SIZE];  // grouping path, e.g. "osc/1", may be empty

  double min_value;
  double max_value;
  double default_value;
};

struct clap_plugin_params {
  // Number of parameters.
  // [main-thread]
  uint32_t (*count)(const clap_plugin* plugin);

  // Fills `param_info` for the parameter at `param_index`.
  // [main-thread]
  bool (*get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);

  // Current plain value of `param_id`.
  // [main-thread]
  bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);

  // Formats `value` as NUL-terminated text of at most `out_buffer_capacity`
  // bytes.
  // [main-thread]
  bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                        uint32_t out_buffer_capacity);

  // Parses text typed by the user into a plain value.
  // [main-thread]
  bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                        double* out_value);

  // Applies incoming parameter events and emits pending outgoing ones
  // without processing audio.
  // [audio-thread while active, otherwise main-thread]
  void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

typedef uint32_t clap_param_rescan_flags;
// Values changed (e.g. after loading a preset).
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_VALUES = 1u << 0;
// Value-to-text conversion changed.
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_TEXT = 1u << 1;
// Info changed apart from the id and the flags in the rescan-all set.
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_INFO = 1u << 2;
// Parameters were added or removed; the plug-in must be inactive.
inline constexpr clap_param_rescan_flags CLAP_PARAM_RESCAN_ALL = 1u << 3;

typedef uint32_t clap_param_clear_flags;
inline constexpr clap_param_clear_flags CLAP_PARAM_CLEAR_ALL = 1u << 0;
inline constexpr clap_param_clear_flags CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1;
inline constexpr clap_param_clear_flags CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2;

struct clap_host_params {
  // Tells the host that parameter values, text or info changed.
  // [main-thread]
  void (*rescan)(const clap_host* host, clap_param_rescan_flags flags);

  // Asks the host to drop references (automation, modulation) to a
  // parameter.
  // [main-thread]
  void (*clear)(const clap_host* host, clap_id param_id, clap_param_clear_flags flags);

  // Asks the host to call process() or flush() soon so queued parameter
  // changes get delivered.
  // [thread-safe, never from the audio thread]
  void (*request_flush)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(clap_param_info) == 1320);
static_assert(offsetof(clap_param_info, id) == 0);
static_assert(offsetof(clap_param_info, flags) == 4);
static_assert(offsetof(clap_param_info, cookie) == 8);
static_assert(offsetof(clap_param_info, name) == 16);
static_assert(offsetof(clap_param_info, module) == 272);
static_assert(offsetof(clap_param_info, min_value) == 1296);
static_assert(offsetof(clap_param_info, max_value) == 1304);
static_assert(offsetof(clap_param_info, default_value) == 1312);

static_assert(sizeof(clap_plugin_params) == 48);
static_assert(offsetof(clap_plugin_params, count) == 0);
static_assert(offsetof(clap_plugin_params, get_info) == 8);
static_assert(offsetof(clap_plugin_params, get_value) == 16);
static_assert(offsetof(clap_plugin_params, value_to_text) == 24);
static_assert(offsetof(clap_plugin_params, text_to_value) == 32);
static_assert(offsetof(clap_plugin_params, flush) == 40);

static_assert(sizeof(clap_host_params) == 24);
static_assert(offsetof(clap_host_params, rescan) == 0);
static_assert(offsetof(clap_host_params, clear) == 8);
static_assert(offsetof(clap_host_params, request_flush) == 16);

static_assert(CLAP_PARAM_IS_AUTOMATABLE == 0x20);
static_assert(CLAP_PARAM_IS_MODULATABLE == 0x400);
static_assert(CLAP_PARAM_REQUIRES_PROCESS == 0x8000);
static_assert(CLAP_PARAM_IS_ENUM == 0x10000);
static_assert(CLAP_PARAM_RESCAN_ALL == 8 && CLAP_PARAM_CLEAR_MODULATIONS == 4);
