// Plenvor plug-in ABI: file descriptor extension ("clap.posix-fd-support"):
// the plug-in asks the host's main loop to watch file descriptors for it
// (e.g. the display connection of its editor).
#pragma once

#include "clap_abi/host.h"
#include "clap_abi/plugin.h"

extern "C" {

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

typedef uint32_t clap_posix_fd_flags;
inline constexpr clap_posix_fd_flags CLAP_POSIX_FD_READ = 1u << 0;
inline constexpr clap_posix_fd_flags CLAP_POSIX_FD_WRITE = 1u << 1;
inline constexpr clap_posix_fd_flags CLAP_POSIX_FD_ERROR = 1u << 2;

struct clap_plugin_posix_fd_support {
  // `fd` became ready for the conditions in `flags`.
  // [main-thread]
  void (*on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags flags);
};

struct clap_host_posix_fd_support {
  // Starts watching `fd` for `flags`.
  // [main-thread]
  bool (*register_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);

  // Changes the watched conditions of an already registered `fd`.
  // [main-thread]
  bool (*modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);

  // Stops watching `fd`.
  // [main-thread]
  bool (*unregister_fd)(const clap_host* host, int fd);
};

}  // extern "C"

static_assert(CLAP_POSIX_FD_READ == 1 && CLAP_POSIX_FD_WRITE == 2 && CLAP_POSIX_FD_ERROR == 4);
static_assert(sizeof(clap_plugin_posix_fd_support) == 8);
static_assert(offsetof(clap_plugin_posix_fd_support, on_fd) == 0);
static_assert(sizeof(clap_host_posix_fd_support) == 24);
static_assert(offsetof(clap_host_posix_fd_support, register_fd) == 0);
static_assert(offsetof(clap_host_posix_fd_support, modify_fd) == 8);
static_assert(offsetof(clap_host_posix_fd_support, unregister_fd) == 16);
