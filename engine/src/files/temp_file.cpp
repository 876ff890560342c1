/*
 * Writes and reads whole files through system calls, turning errno into error text. A temporary
 * file goes through open, write, finish and commit in that order, and commit runs finish itself
 * when the stream is still open. The object tracks the stream and the file name separately: a null
 * stream means nothing is left to close, and an empty name means nothing is left to delete.
 */
#include "files/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "random/thread_source.h"

namespace plenvor::files {

TempFile::~TempFile() {
  if (file_) std::fclose(file_);
  if (!name_.empty()) ::unlink(name_.c_str());
}

namespace {

constexpr int NAME_ATTEMPTS = 100;

// The format pads with zeros, so a value of 0x2a gives "0000002a"; eight digits and the terminator
// fit the buffer.
std::string random_digits() {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random::thread_source()()));
  return digits;
}

}  // namespace

Status TempFile::open(const std::string& prefix, std::string_view suffix) {
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    const std::string name = prefix + random_digits() + std::string(suffix);
    tried_ = name;
    // O_EXCL makes the call fail when the name exists, even as a symbolic link, so success proves
    // this object created the file. Only that clash is worth another name; other errors end the
    // loop at once.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Error{std::strerror(errno)};
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      // Keep the reason before close and unlink, either of which may overwrite errno.
      const int err = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return Error{std::strerror(err)};
    }
    name_ = name;
    return {};
  }
  return Error{std::strerror(EEXIST)};
}

Status TempFile::finish() {
  if (!file_) return {};
  // The order matters: fflush hands the stream's buffer to the system, and only then can fsync
  // push those bytes to the disk.
  const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  const int err = errno;
  const bool closed = std::fclose(file_) == 0;
  // fclose ends the stream even when it reports failure, so the pointer is dropped before any
  // return; otherwise the destructor would close it a second time.
  file_ = nullptr;
  if (!flushed) return Error{std::strerror(err)};
  if (!closed) return Error{std::strerror(errno)};
  return {};
}

Status TempFile::commit(const std::string& target, bool replace) {
  if (Status finished = finish(); !finished) return finished;
  // RENAME_NOREPLACE checks for the target and renames in one step, so a file that another process
  // creates in the meantime is not overwritten.
  const int done = replace ? ::rename(name_.c_str(), target.c_str())
                           : ::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (done != 0) return Error{std::strerror(errno)};
  // The file now belongs to the target name; an empty name keeps the destructor from unlinking the
  // old one.
  name_.clear();
  return {};
}

Result<std::filesystem::path> make_temp_folder(const std::string& prefix) {
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    const std::string name = prefix + random_digits();
    if (::mkdir(name.c_str(), 0777) == 0) return std::filesystem::path(name);
    if (errno != EEXIST) return Error{std::strerror(errno)};
  }
  return Error{std::strerror(EEXIST)};
}

std::string TempFile::error() const { return std::strerror(errno ? errno : EIO); }

Status write_whole(const std::filesystem::path& target, std::string_view bytes, std::string_view temp_prefix,
                   Replace replace) {
  const auto failed = [](const std::string& file, const std::string& reason) { return Error{file + ": " + reason}; };
  TempFile file;
  const std::string prefix = (target.parent_path() / temp_prefix).string();
  if (Status opened = file.open(prefix, ".tmp"); !opened) return failed(file.name(), opened.error().message);
  if (!file.write(bytes.data(), bytes.size())) return failed(file.name(), file.error());
  // Finishing here rather than inside commit lets a flush or sync failure name the temporary file,
  // while a failed rename names the target.
  if (Status finished = file.finish(); !finished) return failed(file.name(), finished.error().message);
  if (Status committed = file.commit(target.string(), replace == Replace::allowed); !committed)
    return failed(target.string(), committed.error().message);
  return {};
}

Result<std::string> read_whole(const std::filesystem::path& file, size_t max_bytes) {
  // Only regular files: a pipe or a device would keep the reader waiting or reading forever.
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return Error{std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return Error{std::strerror(EISDIR)};
  if (!S_ISREG(st.st_mode)) return Error{"not a regular file"};
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return Error{"the file is too large"};
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{std::strerror(errno ? errno : EIO)};
  std::string text;
  char buffer[64 * 1024];
  // The last, short read sets the fail state but still delivers bytes, hence the gcount test:
  // 100000 bytes arrive as 65536, then 34464, then none.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    // Checked again while reading, because the file may have grown since stat.
    if (text.size() + static_cast<size_t>(in.gcount()) > max_bytes) return Error{"the file is too large"};
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return Error{std::strerror(EIO)};
  return text;
}

bool missing(const std::filesystem::path& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace plenvor::files
