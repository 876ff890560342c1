// Texts written into the fixed character buffers of the host's records.
#pragma once

#include <cstddef>
#include <string_view>

namespace plenvor::clap {

// Copies as much of `text` as fits in `capacity` - 1 bytes, cut back to the start of a UTF-8
// character so no character is split, and ends it with NUL; answers the bytes copied. Writes
// nothing when capacity is 0.
size_t write_c_text(std::string_view text, char* dst, size_t capacity);

}  // namespace plenvor::clap
