// UTF-8 validation (strict: no overlongs, no surrogates, nothing above U+10FFFF).
#pragma once

#include <string_view>

namespace plenvor::text {

bool valid_utf8(std::string_view s);

}  // namespace plenvor::text
