// Plenvor plug-in ABI: logging extension ("clap.log"): the plug-in sends
// messages to the host's log.
#pragma once

#include "clap_abi/host.h"

extern "C" {

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

typedef int32_t clap_log_severity;
inline constexpr clap_log_severity CLAP_LOG_DEBUG = 0;
inline constexpr clap_log_severity CLAP_LOG_INFO = 1;
inline constexpr clap_log_severity CLAP_LOG_WARNING = 2;
inline constexpr clap_log_severity CLAP_LOG_ERROR = 3;
inline constexpr clap_log_severity CLAP_LOG_FATAL = 4;
// Flags a contract violation by the host.
inline constexpr clap_log_severity CLAP_LOG_HOST_MISBEHAVING = 5;
// Flags a contract violation by the plug-in.
inline constexpr clap_log_severity CLAP_LOG_PLUGIN_MISBEHAVING = 6;

struct clap_host_log {
  // Appends `msg` to the host's log.
  // [thread-safe]
  void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

}  // extern "C"

static_assert(sizeof(clap_log_severity) == 4);
static_assert(CLAP_LOG_DEBUG == 0 && CLAP_LOG_FATAL == 4 && CLAP_LOG_HOST_MISBEHAVING == 5 &&
              CLAP_LOG_PLUGIN_MISBEHAVING == 6);
static_assert(sizeof(clap_host_log) == 8);
static_assert(offsetof(clap_host_log, log) == 0);
