// Plenvor plug-in ABI: the static plug-in descriptor and the per-instance
// plug-in table the host drives.
#pragma once

#include "clap_abi/process.h"
#include "clap_abi/version.h"

extern "C" {

// Static description of one plug-in kind. id and name are mandatory; the
// other strings may be null or empty. `features` is a null-terminated list.
struct clap_plugin_descriptor {
  struct clap_version clap_version;

  const char* id;  // reverse-domain style, unique and stable
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;

  const char* const* features;
};

struct clap_plugin {
  const clap_plugin_descriptor* desc;

  void* plugin_data;  // reserved for the plug-in

  // Second construction step; the host may now be queried for extensions.
  // [main-thread]
  bool (*init)(const clap_plugin* plugin);

  // Frees the instance; the plug-in is deactivated first by the host.
  // [main-thread]
  void (*destroy)(const clap_plugin* plugin);

  // Prepares for processing at `sample_rate`, with every block holding
  // between min and max frames. May allocate.
  // [main-thread, while inactive]
  bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);

  // [main-thread, while active]
  void (*deactivate)(const clap_plugin* plugin);

  // Called before the first process() of a processing run.
  // [audio-thread, while active and not processing]
  bool (*start_processing)(const clap_plugin* plugin);

  // Called after the last process() of a processing run.
  // [audio-thread, while active and processing]
  void (*stop_processing)(const clap_plugin* plugin);

  // Clears voices, delay lines, envelopes and other running state.
  // [audio-thread, while active]
  void (*reset)(const clap_plugin* plugin);

  // Renders one block.
  // [audio-thread, while active and processing]
  clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);

  // Returns the plug-in-side extension table for `id`, or null.
  // [thread-safe]
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);

  // Answer to host->request_callback().
  // [main-thread]
  void (*on_main_thread)(const clap_plugin* plugin);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_descriptor) == 88);
static_assert(offsetof(clap_plugin_descriptor, clap_version) == 0);
static_assert(offsetof(clap_plugin_descriptor, id) == 16);
static_assert(offsetof(clap_plugin_descriptor, name) == 24);
static_assert(offsetof(clap_plugin_descriptor, vendor) == 32);
static_assert(offsetof(clap_plugin_descriptor, url) == 40);
static_assert(offsetof(clap_plugin_descriptor, manual_url) == 48);
static_assert(offsetof(clap_plugin_descriptor, support_url) == 56);
static_assert(offsetof(clap_plugin_descriptor, version) == 64);
static_assert(offsetof(clap_plugin_descriptor, description) == 72);
static_assert(offsetof(clap_plugin_descriptor, features) == 80);

static_assert(sizeof(clap_plugin) == 96);
static_assert(offsetof(clap_plugin, desc) == 0);
static_assert(offsetof(clap_plugin, plugin_data) == 8);
static_assert(offsetof(clap_plugin, init) == 16);
static_assert(offsetof(clap_plugin, destroy) == 24);
static_assert(offsetof(clap_plugin, activate) == 32);
static_assert(offsetof(clap_plugin, deactivate) == 40);
static_assert(offsetof(clap_plugin, start_processing) == 48);
static_assert(offsetof(clap_plugin, stop_processing) == 56);
static_assert(offsetof(clap_plugin, reset) == 64);
static_assert(offsetof(clap_plugin, process) == 72);
static_assert(offsetof(clap_plugin, get_extension) == 80);
static_assert(offsetof(clap_plugin, on_main_thread) == 88);
