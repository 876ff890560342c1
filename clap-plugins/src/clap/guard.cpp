/*
 * Finds the host's log and formats failures into one line for it.
 */
#include "clap/guard.h"

#include <cstdio>

namespace plenvor::clap {

void log_to_host(const clap_host* host, const clap_host_log* log, clap_log_severity severity,
                 const char* what, const char* detail) noexcept {
  // The factories pass null for both host and log, which keeps their failures silent.
  if (!host || !log || !log->log) return;
  char text[512];
  std::snprintf(text, sizeof text, "%s: %s", what, detail);
  log->log(host, severity, text);
}

const clap_host_log* host_log_of(const clap_host* host) noexcept {
  if (!host || !host->get_extension) return nullptr;
  return static_cast<const clap_host_log*>(host->get_extension(host, CLAP_EXT_LOG));
}

}  // namespace plenvor::clap
