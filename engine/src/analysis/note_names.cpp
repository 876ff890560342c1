/*
 * Turns pitch and note names into numbers. parse_note() first tries the text as a plain number,
 * and otherwise cuts it at the first '-' or digit, giving the front to key_index() and the rest to
 * octave_number(); if either part fails, the whole text is refused.
 */
#include "analysis/note_names.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "text/case.h"
#include "text/trim.h"

namespace plenvor::analysis {
namespace {

// Spellings are in upper case because key_index() maps its input first, so "Db" is found as "DB".
constexpr std::array<std::pair<std::string_view, int>, 17> NAMES = {{
    {"C", 0},
    {"D", 2},
    {"E", 4},
    {"F", 5},
    {"G", 7},
    {"A", 9},
    {"B", 11},
    {"C#", 1},
    {"DB", 1},
    {"D#", 3},
    {"EB", 3},
    {"F#", 6},
    {"GB", 6},
    {"G#", 8},
    {"AB", 8},
    {"A#", 10},
    {"BB", 10},
}};

// The text as a whole finite number, or nothing. A leading '+' is accepted like a '-'.
std::optional<float> whole_number(std::string_view s) {
  // from_chars accepts no '+', so one is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  float v = 0.0f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also reads "inf" and "nan" and stops early in "60x"; all three are refused.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// An optional '-' and decimal digits that fit a signed 32-bit integer.
std::optional<int32_t> octave_number(std::string_view s) {
  const size_t digits_from = !s.empty() && s.front() == '-' ? 1 : 0;
  // Refuses an empty text and a lone '-'.
  if (s.size() == digits_from) return std::nullopt;
  for (size_t i = digits_from; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int> key_index(std::string_view name) {
  const std::string upper = text::to_upper(text::trim(name));
  for (const auto& [spelling, index] : NAMES) {
    if (upper == spelling) return index;
  }
  return std::nullopt;
}

std::optional<float> parse_note(std::string_view text_in) {
  const std::string_view s = text::trim(text_in);
  if (auto number = whole_number(s)) return number;
  // "F#-1" splits into "F#", which is 6, and "-1", giving (-1 + 1) * 12 + 6 = 6.
  const size_t split = s.find_first_of("-0123456789");
  if (split == std::string_view::npos) return std::nullopt;
  const auto pitch_class = key_index(s.substr(0, split));
  if (!pitch_class) return std::nullopt;
  const auto octave = octave_number(s.substr(split));
  if (!octave) return std::nullopt;
  // In 64 bits: octaves near the ends of the 32-bit range would overflow (octave + 1) * 12.
  const int64_t note = (static_cast<int64_t>(*octave) + 1) * 12 + *pitch_class;
  return static_cast<float>(note);
}

}  // namespace plenvor::analysis
