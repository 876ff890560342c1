/*
 * Changes the case of UTF-8 text one character at a time. map_chars walks the text, decode splits
 * off the next character, and append_upper or append_lower writes its mapping to the output.
 * Mappings that give several characters come from the table and constants here, and the rest from
 * utf8proc. No state is kept between characters or calls, so a character's result does not depend
 * on its neighbours.
 */
#include "text/case.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>

namespace plenvor::text {
namespace {

// Upper-case mappings to more than one character (the unconditional entries of the Unicode
// special casing data); every other character maps to one character as utf8proc says.
struct Special {
  char32_t from;
  const char* to;  // UTF-8
};
// Must stay sorted by code point, without duplicates, because append_upper searches it by halves;
// an entry out of order could be missed, and its character would then get the single-character
// mapping.
constexpr Special SPECIAL_UPPER[] = {
    {0x00DF, "SS"},
    {0x0149, "\u02BCN"},
    {0x01F0, "J\u030C"},
    {0x0390, "\u0399\u0308\u0301"},
    {0x03B0, "\u03A5\u0308\u0301"},
    {0x0587, "\u0535\u0552"},
    {0x1E96, "H\u0331"},
    {0x1E97, "T\u0308"},
    {0x1E98, "W\u030A"},
    {0x1E99, "Y\u030A"},
    {0x1E9A, "A\u02BE"},
    {0x1F50, "\u03A5\u0313"},
    {0x1F52, "\u03A5\u0313\u0300"},
    {0x1F54, "\u03A5\u0313\u0301"},
    {0x1F56, "\u03A5\u0313\u0342"},
    {0x1F80, "\u1F08\u0399"},
    {0x1F81, "\u1F09\u0399"},
    {0x1F82, "\u1F0A\u0399"},
    {0x1F83, "\u1F0B\u0399"},
    {0x1F84, "\u1F0C\u0399"},
    {0x1F85, "\u1F0D\u0399"},
    {0x1F86, "\u1F0E\u0399"},
    {0x1F87, "\u1F0F\u0399"},
    {0x1F88, "\u1F08\u0399"},
    {0x1F89, "\u1F09\u0399"},
    {0x1F8A, "\u1F0A\u0399"},
    {0x1F8B, "\u1F0B\u0399"},
    {0x1F8C, "\u1F0C\u0399"},
    {0x1F8D, "\u1F0D\u0399"},
    {0x1F8E, "\u1F0E\u0399"},
    {0x1F8F, "\u1F0F\u0399"},
    {0x1F90, "\u1F28\u0399"},
    {0x1F91, "\u1F29\u0399"},
    {0x1F92, "\u1F2A\u0399"},
    {0x1F93, "\u1F2B\u0399"},
    {0x1F94, "\u1F2C\u0399"},
    {0x1F95, "\u1F2D\u0399"},
    {0x1F96, "\u1F2E\u0399"},
    {0x1F97, "\u1F2F\u0399"},
    {0x1F98, "\u1F28\u0399"},
    {0x1F99, "\u1F29\u0399"},
    {0x1F9A, "\u1F2A\u0399"},
    {0x1F9B, "\u1F2B\u0399"},
    {0x1F9C, "\u1F2C\u0399"},
    {0x1F9D, "\u1F2D\u0399"},
    {0x1F9E, "\u1F2E\u0399"},
    {0x1F9F, "\u1F2F\u0399"},
    {0x1FA0, "\u1F68\u0399"},
    {0x1FA1, "\u1F69\u0399"},
    {0x1FA2, "\u1F6A\u0399"},
    {0x1FA3, "\u1F6B\u0399"},
    {0x1FA4, "\u1F6C\u0399"},
    {0x1FA5, "\u1F6D\u0399"},
    {0x1FA6, "\u1F6E\u0399"},
    {0x1FA7, "\u1F6F\u0399"},
    {0x1FA8, "\u1F68\u0399"},
    {0x1FA9, "\u1F69\u0399"},
    {0x1FAA, "\u1F6A\u0399"},
    {0x1FAB, "\u1F6B\u0399"},
    {0x1FAC, "\u1F6C\u0399"},
    {0x1FAD, "\u1F6D\u0399"},
    {0x1FAE, "\u1F6E\u0399"},
    {0x1FAF, "\u1F6F\u0399"},
    {0x1FB2, "\u1FBA\u0399"},
    {0x1FB3, "\u0391\u0399"},
    {0x1FB4, "\u0386\u0399"},
    {0x1FB6, "\u0391\u0342"},
    {0x1FB7, "\u0391\u0342\u0399"},
    {0x1FBC, "\u0391\u0399"},
    {0x1FC2, "\u1FCA\u0399"},
    {0x1FC3, "\u0397\u0399"},
    {0x1FC4, "\u0389\u0399"},
    {0x1FC6, "\u0397\u0342"},
    {0x1FC7, "\u0397\u0342\u0399"},
    {0x1FCC, "\u0397\u0399"},
    {0x1FD2, "\u0399\u0308\u0300"},
    {0x1FD3, "\u0399\u0308\u0301"},
    {0x1FD6, "\u0399\u0342"},
    {0x1FD7, "\u0399\u0308\u0342"},
    {0x1FE2, "\u03A5\u0308\u0300"},
    {0x1FE3, "\u03A5\u0308\u0301"},
    {0x1FE4, "\u03A1\u0313"},
    {0x1FE6, "\u03A5\u0342"},
    {0x1FE7, "\u03A5\u0308\u0342"},
    {0x1FF2, "\u1FFA\u0399"},
    {0x1FF3, "\u03A9\u0399"},
    {0x1FF4, "\u038F\u0399"},
    {0x1FF6, "\u03A9\u0342"},
    {0x1FF7, "\u03A9\u0342\u0399"},
    {0x1FFC, "\u03A9\u0399"},
    {0xFB00, "FF"},
    {0xFB01, "FI"},
    {0xFB02, "FL"},
    {0xFB03, "FFI"},
    {0xFB04, "FFL"},
    {0xFB05, "ST"},
    {0xFB06, "ST"},
    {0xFB13, "\u0544\u0546"},
    {0xFB14, "\u0544\u0535"},
    {0xFB15, "\u0544\u053B"},
    {0xFB16, "\u054E\u0546"},
    {0xFB17, "\u0544\u053D"},
};

// The only lower-case mapping to more than one character: İ gives i and a combining dot above.
constexpr char32_t CAPITAL_I_WITH_DOT = 0x0130;
constexpr const char* CAPITAL_I_WITH_DOT_LOWER = "i\u0307";

// Four bytes are enough for any code point in UTF-8. The encoder returns how many it used and adds
// no terminator, so the length is passed on explicitly.
void append_utf8(std::string& out, utf8proc_int32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Decodes the character at the start of s: its code point and byte length, or -1 and 1 for a
// byte that does not start a valid sequence.
std::pair<utf8proc_int32_t, size_t> decode(std::string_view s) {
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                            static_cast<utf8proc_ssize_t>(s.size()), &cp);
  // A length of 1 for bad input lets the caller step over a single byte and try again at the next
  // one, so one stray byte does not swallow the valid text after it.
  if (n <= 0) return {-1, 1};
  return {cp, static_cast<size_t>(n)};
}

// lower_bound finds the first entry not below cp, which may belong to a later character, hence the
// equality test. For ß (U+00DF) it lands on the first entry and appends "SS"; for é (U+00E9) it
// lands on U+0149, which differs, so utf8proc maps it.
void append_upper(std::string& out, utf8proc_int32_t cp) {
  auto it = std::lower_bound(std::begin(SPECIAL_UPPER), std::end(SPECIAL_UPPER), static_cast<char32_t>(cp),
                             [](const Special& s, char32_t c) { return s.from < c; });
  if (it != std::end(SPECIAL_UPPER) && it->from == static_cast<char32_t>(cp)) {
    out += it->to;
    return;
  }
  append_utf8(out, utf8proc_toupper(cp));
}

void append_lower(std::string& out, utf8proc_int32_t cp) {
  if (static_cast<char32_t>(cp) == CAPITAL_I_WITH_DOT) {
    out += CAPITAL_I_WITH_DOT_LOWER;
    return;
  }
  append_utf8(out, utf8proc_tolower(cp));
}

// append receives the output and one valid code point; bytes that do not decode never reach it.
template <typename Append>
std::string map_chars(std::string_view s, Append append) {
  std::string out;
  // A first estimate, not a limit: the result can outgrow the input, as U+0390 takes two bytes and
  // its upper-case form six.
  out.reserve(s.size());
  while (!s.empty()) {
    auto [cp, n] = decode(s);
    if (cp < 0)
      out += s.front();
    else
      append(out, cp);
    // n is at least 1 even for a bad byte, so the loop always ends.
    s.remove_prefix(n);
  }
  return out;
}

}  // namespace

std::string to_lower(std::string_view s) { return map_chars(s, append_lower); }

std::string to_upper(std::string_view s) { return map_chars(s, append_upper); }

// Only the bytes of the first character go through to_upper. For "é_x" decode gives 2, so "é" is
// mapped and "_x" is appended as it stands. An invalid first byte counts as a character of length
// 1 and comes back unchanged.
std::string upper_first(std::string_view s) {
  if (s.empty()) return {};
  size_t n = decode(s).second;
  return to_upper(s.substr(0, n)) + std::string(s.substr(n));
}

// Combining marks have categories of their own and do not count, so U+0307 gives false, while a
// fraction such as ½ is in category No and gives true.
bool is_alphanumeric(char32_t c) {
  // Comes before the cast to a signed type, in which the largest values would turn negative.
  if (c > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

}  // namespace plenvor::text
