// Trimming of Unicode white space (the White_Space property) from UTF-8 text.
#pragma once

#include <string_view>

namespace plenvor::text {

bool is_white_space(char32_t c);

// The text without white space at either end; trimming stops at bytes that are not valid UTF-8.
std::string_view trim(std::string_view s);

}  // namespace plenvor::text
