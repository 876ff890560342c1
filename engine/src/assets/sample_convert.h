// Decoded sample words to 32-bit floats: unsigned integers offset to zero and scaled to [-1, 1),
// signed integers divided by 2^(bits - 1), floats copied, doubles narrowed
// (finite ones beyond the float range to its ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace plenvor::assets {

enum class SampleKind { U8, S16, S32, S64, F32, F64, Unknown };

// The word of a packed FFmpeg sample format.
SampleKind sample_kind(AVSampleFormat packed);

// out[i] = the sample at word index offset + i * stride of `data`, converted. Unknown words give 0.
void convert_samples(SampleKind kind, const uint8_t* data, size_t offset, size_t stride,
                     std::span<float> out);

}  // namespace plenvor::assets
