/*
 * Checks UTF-8 one sequence at a time: utf8_sequence classifies the bytes at the front, and the
 * validator and the replacing copy walk the text by the length it returns.
 */
#include "text/utf8.h"

#include <cstdint>

namespace plenvor::text {

int utf8_sequence(std::string_view s) {
  if (s.empty()) return -1;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  uint8_t c = p[0];
  if (c < 0x80) return 1;
  int extra;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    if (c == 0xE0) lo = 0xA0;  // overlong
    if (c == 0xED) hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    if (c == 0xF0) lo = 0x90;  // overlong
    if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Lone continuation bytes land here, as do C0 and C1, which could only begin overlong forms.
    return 0;
  }
  for (int k = 1; k <= extra; ++k) {
    // Testing the end before each byte separates a cut text from a wrong one: E2 82 gives -1, E2
    // 41 gives 0.
    if (static_cast<std::size_t>(k) >= s.size()) return -1;
    uint8_t lower = k == 1 ? lo : 0x80, upper = k == 1 ? hi : 0xBF;
    if (p[k] < lower || p[k] > upper) return 0;
  }
  return extra + 1;
}

bool valid_utf8(std::string_view s) {
  while (!s.empty()) {
    int n = utf8_sequence(s);
    // A sequence cut off at the end is invalid here too.
    if (n <= 0) return false;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const int n = utf8_sequence(s);
    // A failure consumes one byte, so a cut E2 82 becomes two U+FFFD.
    const std::size_t taken = n > 0 ? static_cast<std::size_t>(n) : 1;
    if (n > 0)
      out.append(s.substr(0, taken));
    else
      out += "\xEF\xBF\xBD";
    s.remove_prefix(taken);
  }
  return out;
}

}  // namespace plenvor::text
