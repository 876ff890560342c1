/*
 * Walks the trimmed name one UTF-8 character at a time, copying kept characters whole and writing
 * one underscore for each other, so "Bass/Lead" becomes "Bass_Lead".
 */
#include "fx_presets/file_stem.h"

#include <utf8proc.h>

#include "text/case.h"
#include "text/trim.h"

namespace plenvor::fx_presets {
namespace {

bool kept(utf8proc_int32_t c) {
  if (c == ' ' || c == '&' || c == '\'' || c == '+' || c == '-' || c == '.') return true;
  return c >= 0 && text::is_alphanumeric(char32_t(c));
}

}  // namespace

std::string file_stem(std::string_view name) {
  std::string_view s = text::trim(name);
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    utf8proc_int32_t c = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                    static_cast<utf8proc_ssize_t>(s.size()), &c);
    // A malformed sequence gives a negative n; skipping a single byte keeps the loop advancing and
    // lets decoding resume at the next byte.
    const size_t taken = n > 0 ? static_cast<size_t>(n) : 1;
    if (n > 0 && kept(c))
      out.append(s.substr(0, taken));
    else
      out += '_';
    s.remove_prefix(taken);
  }
  if (out.empty()) return "preset";
  if (out.find_first_not_of('.') == std::string::npos) out.assign(out.size(), '_');
  return out;
}

}  // namespace plenvor::fx_presets
