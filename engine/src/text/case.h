// Unicode case mapping of UTF-8 text: full mappings, language-neutral and without context
// (so a capital sigma always lowers to σ). Bytes that are not valid UTF-8 are copied unchanged.
#pragma once

#include <string>
#include <string_view>

namespace plenvor::text {

std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// The text with only its first character in upper case ("é_x" gives "É_x", "ß" gives "SS").
std::string upper_first(std::string_view s);

// Whether a character is a letter or a digit of any script (Unicode general categories L and N).
bool is_alphanumeric(char32_t c);

}  // namespace plenvor::text
