// Plenvor plug-in ABI: timer extension ("clap.timer-support"): the plug-in
// asks the host's main loop for periodic callbacks.
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support {
  // A registered timer fired.
  // [main-thread]
  void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
  // Registers a periodic timer; the host may round the period. Writes the
  // new timer's id to `timer_id`.
  // [main-thread]
  bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);

  // [main-thread]
  bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_timer_support) == 8);
static_assert(offsetof(clap_plugin_timer_support, on_timer) == 0);
static_assert(sizeof(clap_host_timer_support) == 16);
static_assert(offsetof(clap_host_timer_support, register_timer) == 0);
static_assert(offsetof(clap_host_timer_support, unregister_timer) == 8);
