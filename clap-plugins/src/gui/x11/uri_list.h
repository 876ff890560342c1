// The file paths in a "text/uri-list" offered by a drag: local file URIs only, percent-decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plenvor::clap::gui::x11 {

// Lines are separated by CR LF (a bare LF is accepted); lines starting with '#' are comments.
// Only "file:" URIs of this machine ("file:///path" or "file://localhost/path") count; URIs with
// another host, bad percent escapes, an encoded NUL or a relative path are skipped.
std::vector<std::string> file_paths(std::string_view uri_list);

}  // namespace plenvor::clap::gui::x11
