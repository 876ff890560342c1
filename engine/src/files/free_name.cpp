/*
 * Tries the plain name first and then numbers from 2, asking the caller's predicate about each, so
 * with a limit of 1 no number is added.
 */
#include "files/free_name.h"

namespace plenvor::files {

std::optional<std::string> first_free_name(std::string_view stem, std::string_view sep, std::string_view ext,
                                           int limit, const std::function<bool(const std::string&)>& usable) {
  for (int n = 1; n <= limit; ++n) {
    std::string name(stem);
    if (n > 1) name += std::string(sep) + std::to_string(n);
    name += ext;
    if (usable(name)) return name;
  }
  return std::nullopt;
}

}  // namespace plenvor::files
