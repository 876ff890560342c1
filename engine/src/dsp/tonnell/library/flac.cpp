/*
 * Turns float channels into a 24-bit FLAC file. write_flac24 opens the file and sets up the
 * encoder, feed converts and interleaves the samples chunk by chunk, and the encoder hands its
 * bytes back through the FileStream callbacks, which buffer them ahead of the file. The order at
 * the end matters: finish lets the encoder write its last bytes, flush empties the buffer behind
 * it, and only then is the file closed.
 */
#include "dsp/tonnell/library/flac.h"

#include <fcntl.h>
#include <unistd.h>

#include <FLAC++/encoder.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "text/utf8.h"

namespace plenvor::dsp::tonnell::library {
namespace {

namespace fs = std::filesystem;

constexpr size_t WRITE_BUFFER = 8192;

// The encoder's output: a file behind a buffer of WRITE_BUFFER bytes. The first failing system
// call's error is kept; nothing is written after it.
class FileStream : public FLAC::Encoder::Stream {
 public:
  explicit FileStream(int fd) : fd_(fd) { buffer_.reserve(WRITE_BUFFER); }

  // Writes out what the buffer holds; false on failure (the error is kept).
  bool flush() {
    size_t at = 0;
    while (at < buffer_.size() && errno_ == 0) {
      const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
      if (n > 0) {
        at += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // A write that takes nothing sets no errno, so it is recorded as a full disk; this also
        // ends the loop, which would otherwise spin.
        errno_ = n < 0 ? errno : ENOSPC;
      }
    }
    // Cleared on failure too, since errno_ then keeps any later write from being attempted.
    buffer_.clear();
    return errno_ == 0;
  }

  int error() const { return errno_; }

 protected:
  FLAC__StreamEncoderWriteStatus write_callback(const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t) override {
    if (errno_ != 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    while (bytes > 0) {
      // With 8000 bytes buffered and 500 arriving, 192 fill the buffer, it is flushed, and the
      // other 308 start the next one.
      const size_t n = std::min(bytes, WRITE_BUFFER - buffer_.size());
      buffer_.insert(buffer_.end(), buffer, buffer + n);
      buffer += n;
      bytes -= n;
      if (buffer_.size() == WRITE_BUFFER && !flush()) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }

  FLAC__StreamEncoderSeekStatus seek_callback(FLAC__uint64 offset) override {
    // Buffered bytes belong at the old position, so they must reach the file before it moves.
    if (!flush()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      errno_ = errno;
      return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
  }

  // The encoder's position is ahead of the file's by what the buffer still holds: 8192 bytes
  // written and 100 buffered give 8292.
  FLAC__StreamEncoderTellStatus tell_callback(FLAC__uint64* offset) override {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(at) + buffer_.size();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }

 private:
  // Borrowed: the caller closes it and must keep it open for as long as the stream writes.
  int fd_;
  int errno_ = 0;
  std::vector<FLAC__byte> buffer_;
};

// Closes the descriptor on every early return; -1 means there is nothing left to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The encoder's own words for why it stopped, or the system error that stopped it.
std::string failure(const FileStream& stream) {
  if (stream.error() != 0) return "FLAC encoding failed: " + std::string(std::strerror(stream.error()));
  return "FLAC encoding failed: " + std::string(stream.get_state().as_cstring());
}

// Feeds the samples in chunks of FLAC_CHUNK frames, interleaved.
bool feed(FileStream& stream, const std::vector<std::vector<float>>& channels, size_t count, size_t frames) {
  std::vector<FLAC__int32> chunk(FLAC_CHUNK * count);
  // 10000 frames go out as 8192 and then 1808.
  for (size_t at = 0; at < frames; at += FLAC_CHUNK) {
    const size_t n = std::min(FLAC_CHUNK, frames - at);
    for (size_t f = 0; f < n; ++f)
      for (size_t c = 0; c < count; ++c) {
        const auto& ch = channels[c];
        // Frame f of channel c sits at f * count + c: in stereo, frame 3 of the second channel is
        // at 7. A channel shorter than the first is filled up with silence.
        chunk[f * count + c] = at + f < ch.size() ? flac_sample(ch[at + f]) : 0;
      }
    if (!stream.process_interleaved(chunk.data(), static_cast<uint32_t>(n))) return false;
  }
  return true;
}

}  // namespace

int32_t flac_sample(float x) {
  // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is answered
  // first.
  if (std::isnan(x)) return 0;
  const double scaled = std::trunc(static_cast<double>(std::clamp(x, -1.0f, 1.0f)) * 8388608.0);
  // 1.0 scales to 8388608, one above the largest 24-bit value, and is brought down to 8388607;
  // -1.0 fits as -8388608.
  return static_cast<int32_t>(std::clamp(scaled, -8388608.0, 8388607.0));
}

Status write_flac24(const fs::path& path, const std::vector<std::vector<float>>& channels, uint32_t rate) {
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) return Error{ec.message()};
  }
  Fd file;
  file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.fd < 0) return Error{"cannot write " + text::lossy_utf8(path.string()) + ": " + std::strerror(errno)};

  // With no channels at all the result is a mono file of zero frames.
  const size_t count = channels.empty() ? 1 : std::min<size_t>(channels.size(), 2);
  const size_t frames = channels.empty() ? 0 : channels.front().size();
  FileStream stream(file.fd);
  stream.set_channels(static_cast<uint32_t>(count));
  stream.set_bits_per_sample(24);
  stream.set_sample_rate(rate);
  stream.set_compression_level(5);
  stream.set_blocksize(FLAC_BLOCK);
  stream.set_total_samples_estimate(frames);
  stream.set_verify(false);
  // The settings above have to precede init, which already sends the start of the stream through
  // write_callback.
  if (stream.init() != FLAC__STREAM_ENCODER_INIT_STATUS_OK) return Error{failure(stream)};
  const std::vector<std::vector<float>> none(1);
  const bool fed = feed(stream, channels.empty() ? none : channels, count, frames);
  // finish stands first so that it runs even when feed failed. It may seek back to complete the
  // stream header.
  const bool finished = stream.finish() && fed;
  if (!finished || !stream.flush()) return Error{failure(stream)};
  // close can report a write error that was delayed until now. fd becomes -1 on both paths so that
  // the destructor does not close it again.
  if (::close(file.fd) != 0) {
    file.fd = -1;
    return Error{"FLAC encoding failed: " + std::string(std::strerror(errno))};
  }
  file.fd = -1;
  return {};
}

}  // namespace plenvor::dsp::tonnell::library
