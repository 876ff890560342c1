// The extensions a plug-in offers the host, with the small ones that answer from the row or
// one shared value: latency, tail and render mode.
#pragma once

#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [thread-safe] The static table of an extension the plug-in's kind offers, or null; ids are
// compared exactly.
const void* get_extension(const clap_plugin* plugin, const char* id);

// [main-thread] The latency of the last activation, or the newer one waiting for a restart.
uint32_t latency_get(const clap_plugin* plugin);
// [main-thread] 0 for the note effect; endless for every plug-in that makes sound.
uint32_t tail_get(const clap_plugin* plugin);
// [main-thread] Never: the plug-in renders at any speed.
bool render_hard(const clap_plugin* plugin);
// [main-thread] Stores the mode and, while active, sends a core built for it; false when the
// new-core ring is full (the mode then applies to the next core built).
bool render_set(const clap_plugin* plugin, clap_plugin_render_mode mode);

}  // namespace plenvor::clap
