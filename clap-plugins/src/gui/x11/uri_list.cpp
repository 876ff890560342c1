/*
 * Turns the text of a file drop into local paths. `file_paths` splits it into lines, `file_path`
 * checks scheme and host, and `percent_decoded` restores the bytes; a line that fails is left out
 * and the others still count.
 */
#include "gui/x11/uri_list.h"

#include <cctype>
#include <optional>

namespace plenvor::clap::gui::x11 {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Two characters must follow the percent sign: "a%4" is refused, "a%41" gives "aA".
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
    // `%00` is refused because a zero byte would end the path early in C file calls.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::optional<std::string> file_path(std::string_view uri) {
  constexpr std::string_view SCHEME = "file://";
  if (uri.size() < SCHEME.size()) return std::nullopt;
  for (size_t i = 0; i < SCHEME.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(uri[i]))) != SCHEME[i]) return std::nullopt;
  std::string_view rest = uri.substr(SCHEME.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  return percent_decoded(rest.substr(slash));
}

}  // namespace

std::vector<std::string> file_paths(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    // A last line without a line feed is still read, and the empty rest ends the loop.
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = file_path(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace plenvor::clap::gui::x11
