#include "wav.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>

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
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Error{path + " is a directory, not a sound file"};
  SF_INFO info{};
  file_ = sf_open(path.c_str(), SFM_READ, &info);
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
    if (sf_error(file_) != SF_ERR_NO_ERROR) return Error{"cannot read " + path_ + ": " + sf_strerror(file_)};
    return size_t{0};
  }
  frames_read_ += static_cast<uint64_t>(got);
  if (frames_read_ > MAX_FILE_FRAMES)
    return Error{path_ + " holds more than " + std::to_string(MAX_FILE_FRAMES) + " frames"};
  for (uint32_t c = 0; c < out_channels; ++c) {
    const uint32_t from = std::min(c, channels_ - 1);
    for (sf_count_t i = 0; i < got; ++i) out[c][i] = interleaved_[i * channels_ + from];
  }
  return static_cast<size_t>(got);
}

WavWriter::~WavWriter() {
  if (file_) sf_close(file_);
}

Status WavWriter::open(const std::string& path, uint32_t rate, uint32_t channels) {
  path_ = path;
  channels_ = channels;
  if (channels == 0) return Error{"nothing to write to " + path};
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file_) return Error{"cannot write " + path + ": " + sf_strerror(nullptr)};
  return {};
}

Status WavWriter::write(const float* const* channels, size_t n) {
  interleaved_.resize(n * channels_);
  for (size_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < channels_; ++c) interleaved_[i * channels_ + c] = channels[c][i];
  if (sf_writef_float(file_, interleaved_.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
    return Error{"cannot write " + path_ + ": " + sf_strerror(file_)};
  return {};
}

Status WavWriter::close() {
  if (!file_) return Error{"cannot write " + path_};
  const int status = sf_close(file_);
  file_ = nullptr;
  if (status != 0) return Error{"cannot finish " + path_ + ": " + sf_error_number(status)};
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
    if ((out.frames() + *got) * reader.channels() > max_samples)
      return Error{path + " is longer than the " + std::to_string(max_samples / reader.channels()) +
                   " frames read here"};
    for (size_t c = 0; c < chunk.size(); ++c) out.channels[c].insert(out.channels[c].end(), ptrs[c], ptrs[c] + *got);
  }
}

Status write_wav(const std::string& path, const Audio& audio) {
  WavWriter writer;
  if (auto status = writer.open(path, audio.rate, static_cast<uint32_t>(audio.channels.size())); !status)
    return status;
  std::vector<const float*> ptrs(audio.channels.size());
  for (size_t at = 0; at < audio.frames(); at += CHUNK_FRAMES) {
    for (size_t c = 0; c < ptrs.size(); ++c) ptrs[c] = audio.channels[c].data() + at;
    if (auto status = writer.write(ptrs.data(), std::min(CHUNK_FRAMES, audio.frames() - at)); !status)
      return status;
  }
  return writer.close();
}

}  // namespace plenvor::host
