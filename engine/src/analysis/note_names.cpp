#include "analysis/note_names.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>

#include "text/case.h"
#include "text/trim.h"

namespace plenvor::analysis {

std::optional<int> key_index(std::string_view name) {
  const std::string n = text::to_upper(text::trim(name));
  static constexpr struct {
    std::string_view name;
    int pc;
  } kNames[] = {{"C", 0},  {"D", 2},  {"E", 4},  {"F", 5},   {"G", 7},  {"A", 9},
                {"B", 11}, {"C#", 1}, {"DB", 1}, {"D#", 3},  {"EB", 3}, {"F#", 6},
                {"GB", 6}, {"G#", 8}, {"AB", 8}, {"A#", 10}, {"BB", 10}};
  for (const auto& k : kNames)
    if (n == k.name) return k.pc;
  return std::nullopt;
}

namespace {

// The whole text as a 32-bit float (decimal, optional sign and exponent, inf and nan).
std::optional<float> whole_float(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view body = s;
  if (body.front() == '+') body.remove_prefix(1);  // from_chars takes no leading plus
  if (body.empty() || body.front() == '+') return std::nullopt;
  float v = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<float> parse_note(std::string_view text) {
  const std::string_view s = text::trim(text);
  if (auto v = whole_float(s)) return v;
  size_t split = 0;
  while (split < s.size() && s[split] != '-' && !std::isdigit(static_cast<unsigned char>(s[split]))) ++split;
  if (split == s.size()) return std::nullopt;
  const auto pc = key_index(s.substr(0, split));
  if (!pc) return std::nullopt;
  const std::string_view octave_text = s.substr(split);
  size_t digits_from = octave_text.front() == '-' ? 1 : 0;
  if (digits_from == octave_text.size()) return std::nullopt;
  for (size_t i = digits_from; i < octave_text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(octave_text[i]))) return std::nullopt;
  int32_t octave = 0;
  const auto [end, ec] = std::from_chars(octave_text.data(), octave_text.data() + octave_text.size(), octave);
  if (ec != std::errc() || end != octave_text.data() + octave_text.size()) return std::nullopt;
  return static_cast<float>((static_cast<int64_t>(octave) + 1) * 12 + *pc);
}

}  // namespace plenvor::analysis
