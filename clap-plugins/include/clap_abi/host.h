// Plenvor plug-in ABI: the table through which a plug-in instance talks to
// the host that created it.
#pragma once

#include "clap_abi/version.h"

extern "C" {

struct clap_host {
  struct clap_version clap_version;

  void* host_data;  // reserved for the host

  // Host identification: name and version are required, vendor and url
  // may be null.
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;

  // Returns the host-side extension table for `extension_id`, or null.
  // [thread-safe]
  const void* (*get_extension)(const clap_host* host, const char* extension_id);

  // Asks the host to deactivate and re-activate the plug-in.
  // [thread-safe]
  void (*request_restart)(const clap_host* host);

  // Asks the host to (re)start calling process(), e.g. after sleeping.
  // [thread-safe]
  void (*request_process)(const clap_host* host);

  // Asks the host to call plugin->on_main_thread() soon.
  // [thread-safe]
  void (*request_callback)(const clap_host* host);
};

}  // extern "C"

static_assert(sizeof(clap_host) == 88);
static_assert(offsetof(clap_host, clap_version) == 0);
static_assert(offsetof(clap_host, host_data) == 16);
static_assert(offsetof(clap_host, name) == 24);
static_assert(offsetof(clap_host, vendor) == 32);
static_assert(offsetof(clap_host, url) == 40);
static_assert(offsetof(clap_host, version) == 48);
static_assert(offsetof(clap_host, get_extension) == 56);
static_assert(offsetof(clap_host, request_restart) == 64);
static_assert(offsetof(clap_host, request_process) == 72);
static_assert(offsetof(clap_host, request_callback) == 80);
