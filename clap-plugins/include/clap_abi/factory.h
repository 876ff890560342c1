// Plenvor plug-in ABI: the plug-in factory returned by
// clap_plugin_entry::get_factory(CLAP_PLUGIN_FACTORY_ID).
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

struct clap_plugin_factory {
  // Number of plug-in kinds in this binary.
  // [thread-safe]
  uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);

  // Descriptor at `index`, or null if out of range. The pointer stays valid
  // until the entry point is de-initialised.
  // [thread-safe]
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);

  // Creates an instance of the plug-in whose descriptor id is `plugin_id`;
  // null if unknown or on failure. The host then calls plugin->init().
  // [thread-safe]
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_factory) == 24);
static_assert(offsetof(clap_plugin_factory, get_plugin_count) == 0);
static_assert(offsetof(clap_plugin_factory, get_plugin_descriptor) == 8);
static_assert(offsetof(clap_plugin_factory, create_plugin) == 16);
