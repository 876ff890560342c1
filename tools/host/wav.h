// Sound files for the host: read any format libsndfile knows a block at a time, write 32-bit
// float WAV as it comes, with the header other tools expect of float files (an 18-byte format
// chunk and a fact chunk holding the frame count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "result/result.h"

typedef struct sf_private_tag SNDFILE;

namespace plenvor::host {

// Planar audio: one vector of samples per channel, all of the same length.
struct Audio {
  uint32_t rate = 48000;
  std::vector<std::vector<float>> channels;

  size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// The most frames one file may hold here: what a 32-bit float stereo WAV can carry.
inline constexpr uint64_t MAX_FILE_FRAMES = (uint64_t{1} << 32) / 8 - 1;

// A sound file read from its start, a block at a time, until its real end: the length its header
// claims is only checked against MAX_FILE_FRAMES, never used to size anything.
class SoundReader {
 public:
  SoundReader() = default;
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;
  ~SoundReader();

  Status open(const std::string& path);
  uint32_t rate() const { return rate_; }
  uint32_t channels() const { return channels_; }
  // Reads up to `n` frames into the first `out_channels` of `out` (planar; a mono file fills each
  // of them); answers the frames read, 0 at the end. A file longer than MAX_FILE_FRAMES, or one
  // that stops with a decoding error, gives an error.
  Result<size_t> read(size_t n, float* const* out, uint32_t out_channels);

 private:
  SNDFILE* file_ = nullptr;
  std::string path_;
  uint32_t rate_ = 0, channels_ = 0;
  uint64_t frames_read_ = 0;
  std::vector<float> interleaved_;
};

// A float WAV file written a block at a time.
class WavWriter {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  Status open(const std::string& path, uint32_t rate, uint32_t channels);
  // Appends `n` frames of planar channels.
  Status write(const float* const* channels, size_t n);
  // Finishes the header; the file is complete once this answers success.
  Status close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  uint32_t rate_ = 0, channels_ = 0;
  uint64_t frames_ = 0;
  std::vector<float> interleaved_;
};

// Reads a whole sound file of at most `max_samples` samples (frames times channels).
Result<Audio> read_wav(const std::string& path, size_t max_samples = size_t{1} << 26);
// Writes 32-bit float WAV.
Status write_wav(const std::string& path, const Audio& audio);

}  // namespace plenvor::host
