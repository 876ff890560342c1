// The byte streams a host hands to a plug-in's state extension, and saving and loading through
// them. A host may move fewer bytes per call than asked for; `chunk` caps each call to test that
// the plug-in loops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "clap_abi/clap_abi.h"
#include "host/plugin_session.h"

namespace plenvor::host {

inline constexpr uint64_t WHOLE = UINT64_MAX;

// Collects what the plug-in writes.
class OutStream {
 public:
  explicit OutStream(uint64_t chunk = WHOLE);
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;
  const clap_ostream* stream() const { return &stream_; }
  std::string bytes;

 private:
  static int64_t write(const clap_ostream* s, const void* buffer, uint64_t size);
  clap_ostream stream_{};
  uint64_t chunk_;
};

// Hands the plug-in bytes from memory or from an open file, read as the plug-in asks for them.
class InStream {
 public:
  InStream(std::string_view bytes, uint64_t chunk = WHOLE);
  InStream(std::FILE* file, uint64_t chunk = WHOLE);
  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;
  const clap_istream* stream() const { return &stream_; }

  // Reports a read error once this many bytes have been handed out.
  std::optional<uint64_t> error_at;
  uint64_t delivered = 0;
  bool file_error = false;

 private:
  static int64_t read(const clap_istream* s, void* buffer, uint64_t size);
  clap_istream stream_{};
  std::string_view bytes_;
  std::FILE* file_ = nullptr;
  uint64_t chunk_;
};

// The plug-in's saved state; none when it offers no state extension or its save fails.
std::optional<std::string> save_state(const Session& session, uint64_t chunk = WHOLE);
// Whether the plug-in accepted the state the stream holds (false without a state extension).
bool load_state(const Session& session, const InStream& in);
bool load_state(const Session& session, std::string_view bytes, uint64_t chunk = WHOLE);

// A saved state's file, opened when it is a regular file of at most MAX_STATE_FILE_BYTES.
using OpenFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
Result<OpenFile> open_state_file(const std::string& path);

// The state a file holds (as `state save` writes it) loaded into the plug-in: render and info
// take one with --state FILE, given before the --param settings.
Status load_state_file(const Session& session, const std::string& path);
// The plug-in's saved state written to a file; answers the bytes written.
Result<size_t> save_state_file(const Session& session, const std::string& path, uint64_t chunk = WHOLE);

}  // namespace plenvor::host
