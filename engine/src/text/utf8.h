// UTF-8 validation (strict: no overlongs, no surrogates, nothing above U+10FFFF).
#pragma once

#include <string>
#include <string_view>

namespace plenvor::text {

bool valid_utf8(std::string_view s);

// The well-formed UTF-8 sequence at the start of s: its length (1 to 4), 0 when the bytes there are
// not UTF-8, or -1 when s ends before a sequence that is well-formed so far is complete (a cut text).
int utf8_sequence(std::string_view s);

// The text with every byte that does not start a well-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);

}  // namespace plenvor::text
