/*
 * Shortens views of UTF-8 text from their ends without copying, with utf8proc decoding and
 * classifying the characters. The front is decoded forwards; at the back, the start of the last
 * character is found first and decoding runs from there. Both trimming functions stop at the first
 * character they do not remove.
 */
#include "text/trim.h"

#include <utf8proc.h>

#include <cstdint>

namespace plenvor::text {
namespace {

// The byte length of the white-space character at the start of s, or 0.
size_t leading_white(std::string_view s) {
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                            static_cast<utf8proc_ssize_t>(s.size()), &cp);
  // Malformed bytes give a negative n and an empty text gives 0; both count as no white space,
  // which ends the loops in trim.
  return n > 0 && is_white_space(static_cast<char32_t>(cp)) ? static_cast<size_t>(n) : 0;
}

// Steps back over at most three continuation bytes: for "µ" (C2 B5) n goes from 1 to 2. The text
// must not be empty, as n starts at 1.
size_t last_char_size(std::string_view s) {
  size_t n = 1;
  while (n < s.size() && n < 4 && (static_cast<uint8_t>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

bool is_white_space(char32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;  // the control characters among them
  if (c > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return true;
    default: return false;
  }
}

std::string_view trim(std::string_view s) {
  while (size_t n = leading_white(s)) s.remove_prefix(n);
  while (!s.empty()) {
    size_t n = last_char_size(s);
    // The decoded length must cover the whole tail: a space followed by a stray 0x80 gives n = 2
    // but decodes as 1, so trimming stops.
    if (leading_white(s.substr(s.size() - n)) != n) break;
    s.remove_suffix(n);
  }
  return s;
}

}  // namespace plenvor::text

namespace plenvor::text {

bool is_alphabetic(char32_t c) {
  if (c > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_NL: return true;
    default: return false;
  }
}

std::string_view trim_end_letters(std::string_view s) {
  while (!s.empty()) {
    const size_t n = last_char_size(s);
    std::string_view last = s.substr(s.size() - n);
    utf8proc_int32_t cp = -1;
    auto got = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(last.data()),
                                static_cast<utf8proc_ssize_t>(last.size()), &cp);
    // Also stops when the tail decodes to fewer bytes than were stepped over.
    if (got != static_cast<utf8proc_ssize_t>(n)) break;
    const auto c = static_cast<char32_t>(cp);
    // Digits and punctuation end the loop, so "12 3rd" gives "12 3"; a text of letters alone
    // becomes empty.
    if (!is_alphabetic(c) && !is_white_space(c)) break;
    s.remove_suffix(n);
  }
  return s;
}

}  // namespace plenvor::text
