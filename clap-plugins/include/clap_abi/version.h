// Plenvor plug-in ABI: the version record carried by the entry point, the
// plug-in descriptor and the host, plus the version this folder declares.
#pragma once

#include "clap_abi/common.h"

extern "C" {

struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};

inline constexpr uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr uint32_t CLAP_VERSION_REVISION = 10;

inline constexpr clap_version CLAP_VERSION = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};

}  // extern "C"

// Every 1.x.y counterpart can talk to us; 0.x.y were pre-release layouts and
// must be refused.
constexpr bool clap_version_is_compatible(const clap_version v) { return v.major >= 1; }

static_assert(sizeof(clap_version) == 12);
static_assert(alignof(clap_version) == 4);
static_assert(offsetof(clap_version, major) == 0);
static_assert(offsetof(clap_version, minor) == 4);
static_assert(offsetof(clap_version, revision) == 8);
static_assert(CLAP_VERSION.major == 1 && CLAP_VERSION.minor == 2 && CLAP_VERSION.revision == 10);
static_assert(clap_version_is_compatible(CLAP_VERSION));
static_assert(!clap_version_is_compatible(clap_version{0, 9, 9}));
