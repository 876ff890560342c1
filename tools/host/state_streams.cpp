/*
 * Bridges memory and files to the callback streams of CLAP's state extension. Each stream object
 * stores its own address in ctx, so the static callback can find the object again when the
 * plug-in's save or load calls it. The file functions wrap the same two paths and turn failures
 * into messages.
 */
#include "host/state_streams.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "host/input_file.h"

namespace plenvor::host {

OutStream::OutStream(uint64_t chunk) : chunk_(chunk) {
  stream_.ctx = this;
  stream_.write = write;
}

int64_t OutStream::write(const clap_ostream* s, const void* buffer, uint64_t size) {
  auto* self = static_cast<OutStream*>(s->ctx);
  // A short count is a legal answer, and the plug-in must call again for the rest: with a chunk of
  // 3, a write of 10 bytes takes 3 and returns 3.
  const uint64_t n = std::min(size, self->chunk_);
  self->bytes.append(static_cast<const char*>(buffer), n);
  return static_cast<int64_t>(n);
}

InStream::InStream(std::string_view bytes, uint64_t chunk) : bytes_(bytes), chunk_(chunk) {
  stream_.ctx = this;
  stream_.read = read;
}

InStream::InStream(std::FILE* file, uint64_t chunk) : file_(file), chunk_(chunk) {
  stream_.ctx = this;
  stream_.read = read;
}

int64_t InStream::read(const clap_istream* s, void* buffer, uint64_t size) {
  auto* self = static_cast<InStream*>(s->ctx);
  if (self->error_at && self->delivered >= *self->error_at) return -1;
  uint64_t n = std::min(size, self->chunk_);
  // The check above leaves delivered below error_at, so this cannot wrap. With error_at 5 and a
  // chunk of 4, reads give 4, then 1, then -1.
  if (self->error_at) n = std::min(n, *self->error_at - self->delivered);
  if (self->file_) {
    n = std::fread(buffer, 1, n, self->file_);
    if (n == 0 && std::ferror(self->file_)) {
      self->file_error = true;
      return -1;
    }
  } else {
    n = std::min<uint64_t>(n, self->bytes_.size() - self->delivered);
    if (n) std::memcpy(buffer, self->bytes_.data() + self->delivered, n);
  }
  self->delivered += n;
  return static_cast<int64_t>(n);
}

std::optional<std::string> save_state(const Session& session, uint64_t chunk) {
  auto* ext = static_cast<const clap_plugin_state*>(session.extension(CLAP_EXT_STATE));
  if (!ext || !ext->save) return std::nullopt;
  OutStream out(chunk);
  if (!ext->save(session.plugin(), out.stream())) return std::nullopt;
  return std::move(out.bytes);
}

bool load_state(const Session& session, const InStream& in) {
  auto* ext = static_cast<const clap_plugin_state*>(session.extension(CLAP_EXT_STATE));
  return ext && ext->load && ext->load(session.plugin(), in.stream());
}

bool load_state(const Session& session, std::string_view bytes, uint64_t chunk) {
  InStream in(bytes, chunk);
  return load_state(session, in);
}

Result<OpenFile> open_state_file(const std::string& path) {
  auto fd = open_regular(path, MAX_STATE_FILE_BYTES);
  if (!fd) return fd.error();
  // Once fdopen succeeds, fclose also closes the descriptor; if it fails, the descriptor still has
  // to be closed by hand.
  OpenFile f(::fdopen(*fd, "rb"), std::fclose);
  if (!f) {
    ::close(*fd);
    return Error{"cannot read " + path};
  }
  return Result<OpenFile>(std::move(f));
}

Status load_state_file(const Session& session, const std::string& path) {
  auto f = open_state_file(path);
  if (!f) return f.error();
  InStream in(f->get());
  const bool accepted = load_state(session, in);
  // Tested before the plug-in's verdict, so a failed read is blamed on the file and not on the
  // plug-in.
  if (in.file_error) return Error{"cannot read " + path};
  if (!accepted) return Error{"the plug-in refused the state from " + path};
  return {};
}

}  // namespace plenvor::host

namespace plenvor::host {

Result<size_t> save_state_file(const Session& session, const std::string& path, uint64_t chunk) {
  // The state is gathered before the file is opened, because "wb" truncates: when the plug-in
  // fails to save, an existing file stays as it was.
  auto bytes = save_state(session, chunk);
  if (!bytes) return Error{"the plug-in failed to save its state"};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f || std::fwrite(bytes->data(), 1, bytes->size(), f.get()) != bytes->size() || std::fflush(f.get()) != 0)
    return Error{"cannot write " + path};
  return bytes->size();
}

}  // namespace plenvor::host
