// Keeping C++ exceptions on the plug-in's side of the CLAP interface: the callbacks that can
// allocate or parse run their bodies through `guarded`, which turns an exception into the
// callback's answer for failure and a line in the host's log.
#pragma once

#include <exception>
#include <new>

#include "clap_abi/clap_abi.h"

namespace plenvor::clap {

// [thread-safe] "<what>: <detail>" to the host's log when the host offers one; `log` may be null.
// Never allocates or throws: the text is cut to a fixed buffer.
void log_to_host(const clap_host* host, const clap_host_log* log, clap_log_severity severity,
                 const char* what, const char* detail) noexcept;

// The host's log extension, or null.
const clap_host_log* host_log_of(const clap_host* host) noexcept;

// Runs `body`; answers true when it returned, false, with `what` and the reason in the host's
// log, when it threw.
template <class Body>
bool guarded(const clap_host* host, const clap_host_log* log, const char* what, Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (const std::bad_alloc&) {
    log_to_host(host, log, CLAP_LOG_ERROR, what, "out of memory");
  } catch (const std::exception& e) {
    log_to_host(host, log, CLAP_LOG_ERROR, what, e.what());
  } catch (...) {
    log_to_host(host, log, CLAP_LOG_ERROR, what, "unexpected failure");
  }
  return false;
}

}  // namespace plenvor::clap
