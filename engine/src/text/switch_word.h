// The words people write for a switch's two positions.
#pragma once

#include <optional>
#include <string_view>

namespace plenvor::text {

// 1 for "on", "yes", "true" and "1"; 0 for "off", "no", "false" and "0"; nothing for any other
// text. The text is expected in lower case.
inline std::optional<double> switch_word(std::string_view lower) {
  for (std::string_view w : {"on", "yes", "true", "1"})
    if (lower == w) return 1.0;
  for (std::string_view w : {"off", "no", "false", "0"})
    if (lower == w) return 0.0;
  return std::nullopt;
}

}  // namespace plenvor::text
