/*
 * Checks a web address and starts the opener program with it. open_url first collects children
 * that ended earlier, then hands the new one to the reaper, so it does not wait for the browser.
 */
#include "host/open_url.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "host/spawn.h"

namespace plenvor::panels::host {

namespace {

std::mutex opener_mutex;
std::optional<std::string> opener_override;

// Only s is folded to lower case, so the prefix must be given in lower case.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool url_allowed(std::string_view address) {
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  size_t rest = 0;
  if (starts_with_nocase(address, "https://"))
    rest = 8;
  else if (starts_with_nocase(address, "http://"))
    rest = 7;
  else
    return false;
  return rest < address.size() && address[rest] != '/';
}

void set_url_opener(std::optional<std::string> program) {
  std::lock_guard lock(opener_mutex);
  opener_override = std::move(program);
}

std::string url_opener() {
  std::lock_guard lock(opener_mutex);
  if (opener_override) return *opener_override;
  if (const char* env = std::getenv("PLENVOR_URL_OPENER"); env && *env) return env;
  return "xdg-open";
}

void open_url(std::string_view address) {
  reap_finished();
  if (!url_allowed(address)) return;
  const auto started = spawn({url_opener(), std::string(address)}, false);
  if (started) reap_later(started->pid);
}

}  // namespace plenvor::panels::host
