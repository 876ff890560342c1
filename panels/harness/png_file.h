// Writing pictures as 8-bit RGBA PNG files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "result/result.h"

namespace plenvor::png {

// `rgba`: w x h pixels, rows top first; a message when the file cannot be written.
Status write_rgba(const std::string& path, int w, int h, std::span<const uint8_t> rgba);

}  // namespace plenvor::png
