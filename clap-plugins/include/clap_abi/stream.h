// Plenvor plug-in ABI: byte streams the host hands over when state is saved
// or restored.
#pragma once

#include "clap_abi/common.h"

extern "C" {

struct clap_istream {
  void* ctx;  // owned by the host

  // Reads up to `size` bytes into `buffer`. Returns the byte count read,
  // 0 at end of stream, or a negative value on error. May read less than
  // asked, so callers loop.
  // [main-thread] (only inside a state load)
  int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};

struct clap_ostream {
  void* ctx;  // owned by the host

  // Writes up to `size` bytes from `buffer`. Returns the byte count written
  // or a negative value on error. May write less than asked, so callers loop.
  // [main-thread] (only inside a state save)
  int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};

}  // extern "C"

static_assert(sizeof(clap_istream) == 16);
static_assert(offsetof(clap_istream, ctx) == 0);
static_assert(offsetof(clap_istream, read) == 8);
static_assert(sizeof(clap_ostream) == 16);
static_assert(offsetof(clap_ostream, ctx) == 0);
static_assert(offsetof(clap_ostream, write) == 8);
