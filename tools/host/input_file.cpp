/*
 * Reads files only when they are regular and within a size bound. open_regular judges the
 * descriptor it has already opened rather than the path, so the file checked is the very one read
 * later; on success the caller owns that descriptor and must close it. read_regular builds on it,
 * gathers the content in chunks, and closes the descriptor on success and on failure.
 */
#include "host/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plenvor::host {

Result<int> open_regular(const std::string& path, uint64_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Error{"cannot read " + path + ": " + std::strerror(errno)};
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  // Saved at once, since the close below may overwrite errno before the message is built.
  const int why = errno;
  if (stated && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_bytes) {
    // A regular file never blocks; reads then wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  if (!stated) return Error{"cannot read " + path + ": " + std::strerror(why)};
  if (S_ISDIR(st.st_mode)) return Error{path + " is a directory, not a file"};
  if (!S_ISREG(st.st_mode))
    return Error{path + " is not a regular file (a pipe, device or socket): only regular files are read"};
  return Error{path + " holds " + std::to_string(st.st_size) + " bytes, more than the " +
               std::to_string(max_bytes) + " read here"};
}

Result<std::string> read_regular(const std::string& path, uint64_t max_bytes) {
  auto fd = open_regular(path, max_bytes);
  if (!fd) return fd.error();
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(*fd, chunk, sizeof chunk);
    // A signal arrived before any data did, so the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int why = errno;
      ::close(*fd);
      return Error{"cannot read " + path + ": " + std::strerror(why)};
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
    // A file that grows while it is read stops at the bound all the same.
    if (bytes.size() > max_bytes) {
      ::close(*fd);
      return Error{path + " grew past the " + std::to_string(max_bytes) + " bytes read here"};
    }
  }
  ::close(*fd);
  return bytes;
}

}  // namespace plenvor::host
