// Reading a capture file the user named, for the load command and the plenvor-nam tool. Any
// thread but the audio thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result/result.h"

namespace plenvor::tovrin::nam {

// The largest capture file read: 64 MiB.
inline constexpr uint64_t MAX_CAPTURE_BYTES = uint64_t{64} << 20;

// The whole file as UTF-8 text. `path` is the trimmed path as sent; one beginning with "~/" is
// read from $HOME when that is set and valid UTF-8. A file larger than MAX_CAPTURE_BYTES is
// refused from its size alone, without reading ("that file is far too big for a NAM capture"),
// and no more than MAX_CAPTURE_BYTES + 1 bytes are ever read, should it grow meanwhile. Other
// failures read "can't read {path}: {reason}", a text that is not UTF-8 among them.
Result<std::string> read_capture_text(std::string_view path);

}  // namespace plenvor::tovrin::nam
