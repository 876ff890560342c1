// Plenvor plug-in ABI: thread identification extension ("clap.thread-check"):
// the host tells the plug-in which of its threads the caller is on.
#pragma once

#include "clap_abi/host.h"

extern "C" {

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

struct clap_host_thread_check {
  // True if the calling thread is the host's main thread.
  // [thread-safe]
  bool (*is_main_thread)(const clap_host* host);

  // True if the calling thread is one of the host's audio threads.
  // [thread-safe]
  bool (*is_audio_thread)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(clap_host_thread_check) == 16);
static_assert(offsetof(clap_host_thread_check, is_main_thread) == 0);
static_assert(offsetof(clap_host_thread_check, is_audio_thread) == 8);
