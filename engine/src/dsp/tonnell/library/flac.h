// 24-bit FLAC files of the user kits: interleaved float channels in, a stream with fixed blocks
// of 4096 samples and its length declared up front out.
//
// Any thread but the audio thread (file I/O, allocation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "result/result.h"

namespace plenvor::dsp::tonnell::library {

inline constexpr uint32_t FLAC_BLOCK = 4096;
inline constexpr size_t FLAC_CHUNK = 8192;  // frames converted and handed to the encoder at once

// A float sample as a signed 24-bit value: clamped to -1..1, times 2^23, truncated toward zero,
// clamped to -8388608..8388607; NaN gives 0.
int32_t flac_sample(float x);

// Writes the first two channels (all of the first one's length) as a 24-bit FLAC stream at
// `rate`, creating missing parent folders. Messages: the I/O error's text (parent folders),
// "cannot write <path>: <error>", "FLAC encoding failed: <error>".
Status write_flac24(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels,
                    uint32_t rate);

}  // namespace plenvor::dsp::tonnell::library
