// Plenvor plug-in ABI: tail extension ("clap.tail"): how long the plug-in
// keeps producing sound after its input goes silent.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

struct clap_plugin_tail {
  // Tail length in frames; UINT32_MAX means "endless".
  // [main-thread, audio-thread]
  uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_tail {
  // Tells the host the tail length changed.
  // [audio-thread]
  void (*changed)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_tail) == 8);
static_assert(offsetof(clap_plugin_tail, get) == 0);
static_assert(sizeof(clap_host_tail) == 8);
static_assert(offsetof(clap_host_tail, changed) == 0);
