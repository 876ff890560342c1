// The extensions a plug-in offers the host, with the small ones that answer from the row or
// one shared value: latency, tail and render mode.
#pragma once

#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

struct Instance;

// The editor's side of the boundary. It lives in the editor library, which a bundle carries and
// the boundary does not link: the bundle installs it once at load.
struct EditorHooks {
  // [thread-safe] The editor's extension tables ("clap.gui", timer and fd support), or null.
  const void* (*extension)(const clap_plugin* plugin, const char* id);
  // [main-thread] The editor's share of a main-thread callback (frames on the fallback timer).
  void (*on_main_thread)(Instance& instance);
  // [main-thread] At the bundle's deinit, once every editor has closed: frees what the editors
  // share (the display connection).
  void (*release)();
};
// [main-thread] Once per process, before any plug-in is created.
void install_editor(const EditorHooks* hooks);
// [thread-safe] The installed hooks, or null.
const EditorHooks* editor_hooks();

// [thread-safe] The static table of an extension the plug-in's kind offers, or null; ids are
// compared exactly.
const void* get_extension(const clap_plugin* plugin, const char* id);

// [main-thread] The latency of the last activation: a newer one waits for the restart it asks for.
uint32_t latency_get(const clap_plugin* plugin);
// [main-thread] 0 for the note effect; endless for every plug-in that makes sound.
uint32_t tail_get(const clap_plugin* plugin);
// [main-thread] Never: the plug-in renders at any speed.
bool render_hard(const clap_plugin* plugin);
// [main-thread] Stores the mode and, while active, sends a core built for it; false when the
// new-core ring is full (the mode then applies to the next core built).
bool render_set(const clap_plugin* plugin, clap_plugin_render_mode mode);

}  // namespace plenvor::clap
