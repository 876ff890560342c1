/*
 * Turns decoded sample words into floats in two steps: sample_kind maps a packed FFmpeg format to
 * a word type, and convert_samples picks the scaling for that type and applies it to evenly spaced
 * words. The length of the output span decides how many words are read, so `data` must reach the
 * last of them.
 */
#include "assets/sample_convert.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace plenvor::assets {
namespace {

// Copies the bytes out because a uint8_t pointer promises no alignment for Word, and reading
// through a cast pointer would break the aliasing rules.
template <class Word>
Word load(const uint8_t* data, size_t index) {
  Word w;
  std::memcpy(&w, data + index * sizeof(Word), sizeof(Word));
  return w;
}

// Offset and stride count words, not bytes: for the second channel of interleaved stereo, offset 1
// and stride 2 read words 1, 3, 5.
template <class Word, class Convert>
void convert_words(const uint8_t* data, size_t offset, size_t stride, std::span<float> out, Convert convert) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = convert(load<Word>(data, offset + i * stride));
}

}  // namespace

SampleKind sample_kind(AVSampleFormat packed) {
  switch (packed) {
    case AV_SAMPLE_FMT_U8: return SampleKind::U8;
    case AV_SAMPLE_FMT_S16: return SampleKind::S16;
    case AV_SAMPLE_FMT_S32: return SampleKind::S32;
    case AV_SAMPLE_FMT_S64: return SampleKind::S64;
    case AV_SAMPLE_FMT_FLT: return SampleKind::F32;
    case AV_SAMPLE_FMT_DBL: return SampleKind::F64;
    // Planar formats land here too and would convert to silence, so callers pass the packed
    // equivalent.
    default: return SampleKind::Unknown;
  }
}

void convert_samples(SampleKind kind, const uint8_t* data, size_t offset, size_t stride,
                     std::span<float> out) {
  switch (kind) {
    case SampleKind::U8:
      convert_words<uint8_t>(data, offset, stride, out, [](uint8_t w) {
        return static_cast<float>((static_cast<int>(w) - 128) / 128.0);
      });
      break;
    case SampleKind::S16:
      convert_words<int16_t>(data, offset, stride, out,
                             [](int16_t w) { return static_cast<float>(w / 32768.0); });
      break;
    case SampleKind::S32:
      convert_words<int32_t>(data, offset, stride, out,
                             [](int32_t w) { return static_cast<float>(w / 2147483648.0); });
      break;
    case SampleKind::S64:
      convert_words<int64_t>(data, offset, stride, out, [](int64_t w) {
        return static_cast<float>(static_cast<double>(w) / 9223372036854775808.0);
      });
      break;
    case SampleKind::F32: convert_words<float>(data, offset, stride, out, [](float w) { return w; }); break;
    case SampleKind::F64:
      // A finite double beyond the float range stays finite, at the float range's end.
      convert_words<double>(data, offset, stride, out, [](double w) {
        constexpr double LARGEST = std::numeric_limits<float>::max();
        // The difference is NaN for infinities and NaN, so those skip the clamp and keep their
        // value through the cast.
        const bool finite = w - w == 0.0;
        return static_cast<float>(finite && w > LARGEST ? LARGEST : (finite && w < -LARGEST ? -LARGEST : w));
      });
      break;
    case SampleKind::Unknown: std::fill(out.begin(), out.end(), 0.0f); break;
  }
}

}  // namespace plenvor::assets
