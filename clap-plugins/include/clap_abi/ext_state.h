// Plenvor plug-in ABI: state extension ("clap.state"): the plug-in writes
// and reads its complete state through host-provided streams.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"
#include "clap_abi/stream.h"

extern "C" {

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

struct clap_plugin_state {
  // Serialises the whole state into `stream`.
  // [main-thread]
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);

  // Restores the whole state from `stream`.
  // [main-thread]
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
  // Tells the host the state changed and the project needs saving.
  // [main-thread]
  void (*mark_dirty)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_state) == 16);
static_assert(offsetof(clap_plugin_state, save) == 0);
static_assert(offsetof(clap_plugin_state, load) == 8);
static_assert(sizeof(clap_host_state) == 8);
static_assert(offsetof(clap_host_state, mark_dirty) == 0);
