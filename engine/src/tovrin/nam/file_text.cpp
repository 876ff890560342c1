/*
 * Reads a capture file whole into memory, within a size limit. A leading "~/" is expanded first,
 * then the size is checked before reading and again on what was read, and last the UTF-8 check.
 * Errors quote the path as the user gave it, not the expanded one.
 */
#include "tovrin/nam/file_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/temp_file.h"
#include "text/utf8.h"

namespace plenvor::tovrin::nam {

namespace {

constexpr const char* TOO_BIG = "that file is far too big for a NAM capture";

std::string expand_home(std::string_view path) {
  const char* home = std::getenv("HOME");
  if (path.substr(0, 2) == "~/" && home && text::valid_utf8(home)) return std::string(home) + "/" + std::string(path.substr(2));
  return std::string(path);
}

}  // namespace

Result<std::string> read_capture_text(std::string_view path) {
  const std::string file = expand_home(path);
  auto cant = [&](const std::string& reason) { return Error{"can't read " + std::string(path) + ": " + reason}; };
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return cant(std::strerror(errno));
  // Only a regular file's reported size is meaningful; anything else relies on the bounded read.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > MAX_CAPTURE_BYTES) return Error{TOO_BIG};
  // The extra byte shows a file over the limit.
  auto text = files::read_whole(file, MAX_CAPTURE_BYTES + 1);
  if (!text) return text.error().message == "the file is too large" ? Error{TOO_BIG} : cant(text.error().message);
  if (text->size() > MAX_CAPTURE_BYTES) return Error{TOO_BIG};
  if (!text::valid_utf8(*text)) return cant("the file is not valid UTF-8 text");
  return std::move(*text);
}

}  // namespace plenvor::tovrin::nam
