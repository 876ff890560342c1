// Plenvor plug-in ABI: latency extension ("clap.latency"): the plug-in
// reports how many frames its output lags its input.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency {
  // Latency in frames.
  // [main-thread, while active or being activated]
  uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_latency {
  // Tells the host the latency changed; only allowed while activating,
  // otherwise ask for a restart first.
  // [main-thread, during activate()]
  void (*changed)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_latency) == 8);
static_assert(offsetof(clap_plugin_latency, get) == 0);
static_assert(sizeof(clap_host_latency) == 8);
static_assert(offsetof(clap_host_latency, changed) == 0);
