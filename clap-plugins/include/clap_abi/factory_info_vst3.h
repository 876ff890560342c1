// Plenvor plug-in ABI: optional information factory read by the format
// wrapper that republishes our plug-ins in the other plug-in format with
// 16-byte class ids. Returned by get_factory(CLAP_PLUGIN_FACTORY_INFO_VST3).
// Every member may be null; the wrapper then derives a value itself.
#pragma once

#include "clap_abi/common.h"

extern "C" {

inline constexpr char CLAP_PLUGIN_FACTORY_INFO_VST3[] = "clap.plugin-factory-info-as-vst3/0";

// Per-plug-in overrides.
struct clap_plugin_info_as_vst3 {
  const char* vendor;

  // Points at exactly 16 bytes: the class id to keep for compatibility with
  // already published builds. Null lets the wrapper derive one from the id.
  const uint8_t (*componentId)[16];

  // Sub-category string, e.g. "Fx|Delay"; null derives it from features.
  const char* features;
};

struct clap_plugin_factory_as_vst3 {
  // Factory-wide vendor information.
  const char* vendor;
  const char* vendor_url;
  const char* email_contact;

  // Overrides for the plug-in at `index` (same order as the plug-in
  // factory), or null for none.
  // [thread-safe]
  const clap_plugin_info_as_vst3* (*get_vst3_info)(const clap_plugin_factory_as_vst3* factory,
                                                   uint32_t index);
};

}  // extern "C"

static_assert(sizeof(*clap_plugin_info_as_vst3{}.componentId) == 16);
static_assert(sizeof(clap_plugin_info_as_vst3) == 24);
static_assert(offsetof(clap_plugin_info_as_vst3, vendor) == 0);
static_assert(offsetof(clap_plugin_info_as_vst3, componentId) == 8);
static_assert(offsetof(clap_plugin_info_as_vst3, features) == 16);

static_assert(sizeof(clap_plugin_factory_as_vst3) == 32);
static_assert(offsetof(clap_plugin_factory_as_vst3, vendor) == 0);
static_assert(offsetof(clap_plugin_factory_as_vst3, vendor_url) == 8);
static_assert(offsetof(clap_plugin_factory_as_vst3, email_contact) == 16);
static_assert(offsetof(clap_plugin_factory_as_vst3, get_vst3_info) == 24);
