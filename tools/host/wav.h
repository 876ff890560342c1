// WAV files for the host: read any format libsndfile knows, write 32-bit float WAV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::host {

// Planar audio: one vector of samples per channel, all of the same length.
struct Audio {
  uint32_t rate = 48000;
  std::vector<std::vector<float>> channels;

  size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Reads a sound file.
Result<Audio> read_wav(const std::string& path);
// Writes 32-bit float WAV.
Status write_wav(const std::string& path, const Audio& audio);

}  // namespace plenvor::host
