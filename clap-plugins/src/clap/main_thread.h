// The main thread's side of the real-time bridge: rebuilt cores sent to the audio thread, and
// the service of the requests the audio thread raises in the flags word.
#pragma once

#include <chrono>

#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// Edit rebuilds are at most this frequent while edits keep coming.
inline constexpr std::chrono::nanoseconds EDIT_REBUILD_INTERVAL = std::chrono::milliseconds(40);

// [main-thread] The host's callback after a request_callback: a pending rebuild first, then the
// flag bits of one load of the flags word, each cleared before its work so that a raise during
// the work waits for the next callback.
void on_main_thread(const clap_plugin* plugin);

}  // namespace plenvor::clap
