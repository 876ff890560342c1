// Audio files into plain per-channel lists of 32-bit float samples, through FFmpeg's demuxers
// and decoders, opened only for the containers and codecs the suite reads: WAV (integer and float
// PCM, IMA and Microsoft ADPCM), AIFF (PCM), FLAC, MPEG audio layers I-III, Ogg Vorbis, MP4/M4A
// with AAC or ALAC, CAF and Matroska/WebM.
//
// Runs on loader and worker threads, never on the audio thread (file I/O, allocation). Reentrant.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace plenvor::assets {

struct Decoded {
  // One or two channels of equal length: a mono file gives one, any wider file its first two in
  // the decoder's channel order (front left and front right). Encoder delay and padding are kept.
  std::vector<std::vector<float>> channels;
  double sample_rate = 0.0;
};

// The whole file decoded into memory, or a plain-language message ("cannot open <path>: ...",
// "unsupported audio file: ...", "no audio track in file", "no decoder: ...", "file decoded to
// zero samples"). Damaged packets are skipped; a stream that breaks off part-way gives the audio
// before the break.
std::variant<Decoded, std::string> decode(const std::string& path);

}  // namespace plenvor::assets
