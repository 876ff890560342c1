// Channels into a WAV file: 32-bit float, or 24-, 16- or 8-bit integer PCM (16 bits and fewer with
// triangular dither from the calling thread's random source). Runs on worker threads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::assets {

// Writes the channels (interleaved; every channel as long as the first) at `rate` truncated to a
// whole number, creating missing parent folders. The file is written under a temporary name beside
// the target and renamed over it only when complete, so a failed write leaves no partial file and
// an older file of that name untouched. The failure is the system's error text, or a message for
// what cannot be written (another bit depth, no channels, a bad rate, over 4 GiB).
Status write_wav(const std::string& path, std::span<const std::vector<float>> channels, uint16_t bits,
                 double rate);

// One sample as the integer the file stores: round(clamp(x, -1, 1) * (2^(bits - 1) - 1)), halves
// away from zero, with x first moved by (r1 - r2) / scale when bits <= 16. NaN counts as 0.
int32_t quantise_sample(float x, uint16_t bits, double r1, double r2);

}  // namespace plenvor::assets
