// Trimming of Unicode white space (the White_Space property) from UTF-8 text.
#pragma once

#include <string_view>

namespace plenvor::text {

bool is_white_space(char32_t c);

// The text without white space at either end; trimming stops at bytes that are not valid UTF-8.
std::string_view trim(std::string_view s);

}  // namespace plenvor::text

namespace plenvor::text {

// Letters (every general category L*) and letter numbers (Nl).
bool is_alphabetic(char32_t c);

// The text without the alphabetic and white-space characters at its end; stops at bytes that are
// not valid UTF-8 ("350 ms" gives "350", "2,5 µs" gives "2,5").
std::string_view trim_end_letters(std::string_view s);

}  // namespace plenvor::text
