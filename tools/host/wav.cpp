/*
 * Moves audio between files and memory as 32-bit floats, interleaved on the file side and planar
 * on the caller's side. Reading goes through libsndfile; writing builds the WAV header by hand and
 * uses plain stdio. Both classes keep a scratch buffer for the interleaving and a running frame
 * count, and both need a successful open before blocks are moved. The whole-file functions at the
 * end drive them a chunk at a time and pass on the first error they meet.
 */
#include "host/wav.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "host/input_file.h"

namespace plenvor::host {
namespace {

// Frames moved per library call when a whole file is read or written.
constexpr size_t CHUNK_FRAMES = 8192;

}  // namespace

SoundReader::~SoundReader() {
  if (file_) sf_close(file_);
}

Status SoundReader::open(const std::string& path) {
  path_ = path;
  auto fd = open_regular(path, UINT64_MAX);
  if (!fd) return fd.error();
  SF_INFO info{};
  // SF_TRUE hands the descriptor over to libsndfile, so the sf_close in the destructor closes it
  // too.
  file_ = sf_open_fd(*fd, SFM_READ, &info, SF_TRUE);
  if (!file_) return Error{"cannot read " + path + ": " + sf_strerror(nullptr)};
  if (info.channels < 1 || info.samplerate < 1) return Error{path + " holds no audio"};
  if (info.frames > static_cast<sf_count_t>(MAX_FILE_FRAMES))
    return Error{path + " claims " + std::to_string(info.frames) + " frames; at most " +
                 std::to_string(MAX_FILE_FRAMES) + " are read"};
  rate_ = static_cast<uint32_t>(info.samplerate);
  channels_ = static_cast<uint32_t>(info.channels);
  return {};
}

Result<size_t> SoundReader::read(size_t n, float* const* out, uint32_t out_channels) {
  interleaved_.resize(n * channels_);
  const sf_count_t got = sf_readf_float(file_, interleaved_.data(), static_cast<sf_count_t>(n));
  if (got <= 0) {
    // No frames can mean the end or a failure; the handle's error state tells them apart.
    if (sf_error(file_) != SF_ERR_NO_ERROR) return Error{"cannot read " + path_ + ": " + sf_strerror(file_)};
    return size_t{0};
  }
  frames_read_ += static_cast<uint64_t>(got);
  if (frames_read_ > MAX_FILE_FRAMES)
    return Error{path_ + " holds more than " + std::to_string(MAX_FILE_FRAMES) + " frames"};
  for (uint32_t c = 0; c < out_channels; ++c) {
    // Outputs beyond the file's channels repeat its last one: a stereo file read into four outputs
    // gives 0, 1, 1, 1. open refuses files without channels, so the subtraction cannot wrap.
    const uint32_t from = std::min(c, channels_ - 1);
    for (sf_count_t i = 0; i < got; ++i) out[c][i] = interleaved_[i * channels_ + from];
  }
  return static_cast<size_t>(got);
}

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

namespace {

// The header of a float WAV file of `frames` frames: RIFF, an 18-byte "fmt " chunk of
// WAVE_FORMAT_IEEE_FLOAT, "fact" with the frame count, and the "data" chunk's own header.
constexpr size_t HEADER_BYTES = 12 + 8 + 18 + 8 + 4 + 8;

std::string header(uint32_t rate, uint32_t channels, uint64_t frames) {
  std::string h;
  // Bytes are appended low first, whatever the host's order; 58 through u32 becomes 3A 00 00 00.
  auto u16 = [&](uint32_t v) { h += static_cast<char>(v & 0xFF), h += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](uint64_t v) {
    u16(static_cast<uint32_t>(v & 0xFFFF)), u16(static_cast<uint32_t>(v >> 16 & 0xFFFF));
  };
  const uint64_t data = frames * channels * 4;
  h += "RIFF";
  // The RIFF size leaves out its own tag and size field, 8 bytes. One stereo frame has 8 data
  // bytes, so this holds 50 + 8 = 58.
  u32(HEADER_BYTES - 8 + data);
  h += "WAVEfmt ";
  u32(18);
  u16(3);  // WAVE_FORMAT_IEEE_FLOAT
  u16(channels);
  u32(rate);
  u32(uint64_t{rate} * channels * 4);
  u16(channels * 4);
  u16(32);
  u16(0);  // no extension
  h += "fact";
  u32(4);
  u32(frames);
  h += "data";
  u32(data);
  return h;
}

}  // namespace

Status WavWriter::open(const std::string& path, uint32_t rate, uint32_t channels) {
  path_ = path;
  channels_ = channels;
  if (channels == 0 || channels > 64)
    return Error{"cannot write " + std::to_string(channels) + " channels to " + path};
  rate_ = rate;
  file_ = std::fopen(path.c_str(), "wb");
  // The length is not known yet, so a header for zero frames holds the place; close writes the
  // real one over it, at the same size.
  const std::string h = header(rate, channels, 0);
  if (!file_ || std::fwrite(h.data(), 1, h.size(), file_) != h.size())
    return Error{"cannot write " + path + ": " + std::strerror(errno)};
  return {};
}

Status WavWriter::write(const float* const* channels, size_t n) {
  // Keeps the whole file, header included, within 32 bits, so the sizes in the header are not cut
  // off. In stereo the largest total that passes is 536870904 frames.
  if ((frames_ + n) * channels_ * 4 + HEADER_BYTES > UINT32_MAX)
    return Error{"cannot write " + path_ + ": longer than a WAV file can hold"};
  interleaved_.resize(n * channels_);
  for (size_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < channels_; ++c) interleaved_[i * channels_ + c] = channels[c][i];
  static_assert(std::endian::native == std::endian::little, "WAV samples are written as they lie in memory");
  if (std::fwrite(interleaved_.data(), sizeof(float), interleaved_.size(), file_) != interleaved_.size())
    return Error{"cannot write " + path_ + ": " + std::strerror(errno)};
  frames_ += n;
  return {};
}

Status WavWriter::close() {
  if (!file_) return Error{"cannot write " + path_};
  const std::string h = header(rate_, channels_, frames_);
  const bool ok =
      std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file_) == h.size();
  // Closes even when the rewrite failed, and checks the result because buffered data may reach the
  // file only here. Clearing file_ afterwards keeps the destructor from closing it twice.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!ok || !closed) return Error{"cannot finish " + path_ + ": " + std::strerror(errno)};
  return {};
}

Result<Audio> read_wav(const std::string& path, size_t max_samples) {
  SoundReader reader;
  if (auto status = reader.open(path); !status) return status.error();
  Audio out;
  out.rate = reader.rate();
  out.channels.resize(reader.channels());
  std::vector<std::vector<float>> chunk(reader.channels(), std::vector<float>(CHUNK_FRAMES));
  std::vector<float*> ptrs;
  for (auto& c : chunk) ptrs.push_back(c.data());
  for (;;) {
    auto got = reader.read(CHUNK_FRAMES, ptrs.data(), reader.channels());
    if (!got) return got.error();
    if (*got == 0) return out;
    // Tested before the block is appended, so the result stays within the limit, which counts
    // samples over all channels: 1000 samples allow 500 stereo frames.
    if ((out.frames() + *got) * reader.channels() > max_samples)
      return Error{path + " is longer than the " + std::to_string(max_samples / reader.channels()) +
                   " frames read here"};
    for (size_t c = 0; c < chunk.size(); ++c)
      out.channels[c].insert(out.channels[c].end(), ptrs[c], ptrs[c] + *got);
  }
}

Status write_wav(const std::string& path, const Audio& audio) {
  WavWriter writer;
  if (auto status = writer.open(path, audio.rate, static_cast<uint32_t>(audio.channels.size())); !status)
    return status;
  std::vector<const float*> ptrs(audio.channels.size());
  // The last chunk may be short: 10000 frames go out as 8192 and 1808.
  for (size_t at = 0; at < audio.frames(); at += CHUNK_FRAMES) {
    for (size_t c = 0; c < ptrs.size(); ++c) ptrs[c] = audio.channels[c].data() + at;
    if (auto status = writer.write(ptrs.data(), std::min(CHUNK_FRAMES, audio.frames() - at)); !status)
      return status;
  }
  return writer.close();
}

}  // namespace plenvor::host
