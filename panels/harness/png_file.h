// Writing pictures as 8-bit RGBA PNG files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::png {

// `rgba`: w x h pixels, rows top first; a message when the file cannot be written.
Status write_rgba(const std::string& path, int w, int h, std::span<const uint8_t> rgba);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top first
};

// Any PNG file decoded to 8-bit RGBA; a message when it cannot be read.
Result<Picture> read_rgba(const std::string& path);

}  // namespace plenvor::png
