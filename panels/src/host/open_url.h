// Opening a web address in the user's browser through the desktop's opener (xdg-open), started
// without a shell. Only http and https addresses are opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plenvor::panels::host {

// True for "http://" or "https://" (scheme in any case) followed by a host, with no white space
// or control characters anywhere.
bool url_allowed(std::string_view address);

// Starts the opener with the address as its only argument and returns at once; the child is
// reaped later. Refused addresses and an opener that cannot start are ignored without a word.
void open_url(std::string_view address);

// The opener program: the setter's, else PLENVOR_URL_OPENER, else "xdg-open".
void set_url_opener(std::optional<std::string> program);
std::string url_opener();

}  // namespace plenvor::panels::host
