// Files written whole: the bytes go to a freshly made file of a unique name beside the target and
// are renamed over it only when complete, so that a failed write leaves no partial file and an
// older file of the target's name untouched, and two writers never share a temporary file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"

namespace plenvor::files {

// A write-only file under a temporary name, removed unless committed. Any thread but the audio
// thread.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Creates `prefix` + 8 random hex digits + `suffix`, a name no other file has; the failure is
  // the system's error text.
  Status open(const std::string& prefix, std::string_view suffix = {});

  bool write(const void* data, size_t bytes) { return std::fwrite(data, 1, bytes, file_) == bytes; }

  // Flushes, syncs and closes the file; the failure is the system's error text.
  Status finish();
  // Finishes the file when still open and renames it to `target`, replacing a file there unless
  // `replace` is false (then an existing target fails with "File exists").
  Status commit(const std::string& target, bool replace = true);

  std::string error() const;
  // The temporary name: the one made, or the last one tried when open failed.
  const std::string& name() const { return tried_; }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;  // the file this object made and removes unless committed
  std::string tried_;
};

// Creates the folder `prefix` + 8 random hex digits (0777 before the process's mask), a name no
// other file has, and answers it; the failure is the system's error text.
Result<std::filesystem::path> make_temp_folder(const std::string& prefix);

enum class Replace { allowed, never };

// Writes `bytes` to `target` through a temporary file named `folder of target` / `temp_prefix`
// + random digits + ".tmp". The folder must exist. With Replace::never an existing target is kept
// and the write fails. A failure names the file it failed on and the system's reason:
// "FILE: REASON".
Status write_whole(const std::filesystem::path& target, std::string_view bytes, std::string_view temp_prefix,
                   Replace replace = Replace::allowed);

// A whole regular file of at most `max_bytes` bytes as text, or the system's reason (a larger
// file gives "the file is too large", a pipe or device "not a regular file").
Result<std::string> read_whole(const std::filesystem::path& file, size_t max_bytes);

// Whether a failed read_whole was about a file that is not there at all.
bool missing(const std::filesystem::path& file);

}  // namespace plenvor::files
