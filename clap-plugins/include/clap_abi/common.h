// Plenvor plug-in ABI: shared scalar types and buffer sizes used by every
// other header in this folder.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Identifier type for parameters, ports, timers and similar objects.
typedef uint32_t clap_id;

// Reserved value meaning "no id" (e.g. a port without an in-place partner).
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Capacity of fixed-size name buffers, terminating NUL included.
inline constexpr size_t CLAP_NAME_SIZE = 256;

// Capacity of fixed-size path / module buffers, terminating NUL included.
inline constexpr size_t CLAP_PATH_SIZE = 1024;

}  // extern "C"

static_assert(sizeof(clap_id) == 4);
static_assert(CLAP_INVALID_ID == 0xFFFFFFFFu);
static_assert(CLAP_NAME_SIZE == 256);
static_assert(CLAP_PATH_SIZE == 1024);
static_assert(sizeof(void*) == 8 && sizeof(bool) == 1, "these declarations target an LP64 platform");
