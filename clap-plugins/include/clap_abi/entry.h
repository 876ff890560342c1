// Plenvor plug-in ABI: the table a plug-in binary exports under the symbol
// named by CLAP_ENTRY_SYMBOL; it is the host's first point of contact.
#pragma once

#include "clap_abi/version.h"

extern "C" {

struct clap_plugin_entry {
  // Version of the ABI the binary was built against.
  struct clap_version clap_version;

  // Called once after loading, with the path of the binary or bundle.
  // Returns false if the binary cannot be used.
  // [thread-safe] (our implementation must guard against repeated calls)
  bool (*init)(const char* plugin_path);

  // Undoes init(); called once before unloading.
  // [thread-safe]
  void (*deinit)(void);

  // Returns the factory registered under factory_id, or null if unknown.
  // Only valid between init() and deinit().
  // [thread-safe]
  const void* (*get_factory)(const char* factory_id);
};

}  // extern "C"

// Name of the exported data symbol of type `const clap_plugin_entry`.
inline constexpr char CLAP_ENTRY_SYMBOL[] = "clap_entry";

static_assert(sizeof(clap_plugin_entry) == 40);
static_assert(alignof(clap_plugin_entry) == 8);
static_assert(offsetof(clap_plugin_entry, clap_version) == 0);
static_assert(offsetof(clap_plugin_entry, init) == 16);
static_assert(offsetof(clap_plugin_entry, deinit) == 24);
static_assert(offsetof(clap_plugin_entry, get_factory) == 32);
