// Plenvor plug-in ABI: optional information factory read by the format
// wrapper that republishes our plug-ins in the other plug-in format keyed by
// four-character codes. Returned by
// get_factory(CLAP_PLUGIN_FACTORY_INFO_AUV2).
#pragma once

#include "clap_abi/common.h"

extern "C" {

inline constexpr char CLAP_PLUGIN_FACTORY_INFO_AUV2[] = "clap.plugin-factory-info-as-auv2.draft0";

// Per-plug-in four-character codes, NUL-terminated. An empty au_type lets
// the wrapper pick one from the plug-in features; an empty au_subt makes it
// derive one from the plug-in id.
struct clap_plugin_info_as_auv2 {
  char au_type[5];
  char au_subt[5];
};

struct clap_plugin_factory_as_auv2 {
  // Four-character manufacturer code, NUL-terminated.
  const char* manufacturer_code;
  // Manufacturer display name.
  const char* manufacturer_name;

  // Fills `info` for the plug-in at `index` (same order as the plug-in
  // factory); false leaves that plug-in out of the wrapped bundle.
  // [thread-safe]
  bool (*get_auv2_info)(const clap_plugin_factory_as_auv2* factory, uint32_t index,
                        clap_plugin_info_as_auv2* info);
};

}  // extern "C"

static_assert(sizeof(clap_plugin_info_as_auv2) == 10);
static_assert(alignof(clap_plugin_info_as_auv2) == 1);
static_assert(offsetof(clap_plugin_info_as_auv2, au_type) == 0);
static_assert(offsetof(clap_plugin_info_as_auv2, au_subt) == 5);

static_assert(sizeof(clap_plugin_factory_as_auv2) == 24);
static_assert(offsetof(clap_plugin_factory_as_auv2, manufacturer_code) == 0);
static_assert(offsetof(clap_plugin_factory_as_auv2, manufacturer_name) == 8);
static_assert(offsetof(clap_plugin_factory_as_auv2, get_auv2_info) == 16);
