/*
 * Checks the whole text against a fixed decimal grammar first and converts it only then, so
 * spaces, "inf", "nan" and hexadecimal forms are refused.
 */
#include "text/decimal.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace plenvor::text {

bool is_decimal(std::string_view s) {
  size_t i = 0;
  // Moves the shared position i past a run of digits and returns its length, which may be 0.
  auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the point will do: "1." and ".5" pass, "." does not.
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

std::optional<double> decimal(std::string_view s) {
  if (!is_decimal(s)) return std::nullopt;
  // from_chars accepts a leading minus but no plus.
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Out of range: the sign of the text with an infinite or zero size, as a reader of decimals gives.
  if (ec == std::errc::result_out_of_range) return std::strtod(std::string(s).c_str(), nullptr);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace plenvor::text
