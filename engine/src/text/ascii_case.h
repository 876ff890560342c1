// Comparing names that people type in any letter case, where only ASCII letters fold.
#pragma once

#include <algorithm>
#include <string_view>

namespace plenvor::text {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal length and equal characters once ASCII letters are folded to lower case.
inline bool same_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace plenvor::text
