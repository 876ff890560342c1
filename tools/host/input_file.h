// Files named on the host's command line are read only when they are regular files of a bounded
// size: a pipe without a writer, a device or a socket may never start or never end (a FIFO would
// hang the host, /dev/zero would grow it without end), so each is refused before a byte is read.
#pragma once

#include <cstdint>
#include <string>

#include "result/result.h"

namespace plenvor::host {

// Bounds for the files read whole: notes, tempo maps and input scripts; saved states (the
// plug-ins' own limit on a state).
inline constexpr uint64_t MAX_TEXT_FILE_BYTES = uint64_t{16} << 20;
inline constexpr uint64_t MAX_STATE_FILE_BYTES = uint64_t{256} << 20;

// A descriptor (close-on-exec, its own) of the regular file at `path` holding at most `max_bytes`,
// opened without waiting for a writer; otherwise a message naming the path and the reason.
Result<int> open_regular(const std::string& path, uint64_t max_bytes);

// The whole of such a file.
Result<std::string> read_regular(const std::string& path, uint64_t max_bytes);

}  // namespace plenvor::host
