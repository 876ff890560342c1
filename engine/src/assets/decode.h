// Audio files into plain per-channel lists of 32-bit float samples, through FFmpeg's demuxers
// and decoders, opened only for the containers and codecs the suite reads: WAV (integer and float
// PCM, IMA and Microsoft ADPCM), AIFF (PCM), FLAC, MPEG audio layers I-III, Ogg Vorbis, MP4/M4A
// with AAC or ALAC, CAF and Matroska/WebM.
//
// Runs on loader and worker threads, never on the audio thread (file I/O, allocation). Reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::assets {

struct Decoded {
  // One or two channels of equal length: a mono file gives one, any wider file its first two in
  // the decoder's channel order (front left and front right). Encoder delay and padding are kept.
  std::vector<std::vector<float>> channels;
  double sample_rate = 0.0;
};

// The most sample frames per channel a decode keeps: 2^27, about 50 minutes at 44.1 kHz and 1 GiB
// of stereo samples.
inline constexpr size_t MAX_DECODED_FRAMES = size_t{1} << 27;

// The whole file decoded into memory, or a plain-language message ("cannot open <path>: ...",
// "unsupported audio file: ...", "no audio track in file", "no decoder: ...", "file decoded to
// zero samples", "audio file too long: ..."). Only regular files are read: a device, pipe or
// socket answers "cannot open <path>: not a regular file" without a byte read. Damaged packets are
// skipped; a stream that breaks off part-way gives the audio before the break. The channels grow
// with what is decoded, whatever length the file's header claims; a file that decodes to more than
// `max_frames` frames is refused as soon as decoding passes that limit. On a worker thread whose
// load is cancelled (workers::cancelled) it stops between packets: "decoding cancelled: ...".
Result<Decoded> decode(const std::string& path, size_t max_frames = MAX_DECODED_FRAMES);

// `decode`, for a player: every sample is then finite and within +-held::DECODED_LIMIT (+12 dBFS),
// whatever the file holds (a value that is not a number or infinite reads as 0). Every reader of
// samples to be played (kit samples, instrument samples, recordings) decodes through this; `decode`
// keeps the file's values as they are, for tools and checks.
Result<Decoded> decode_to_play(const std::string& path, size_t max_frames = MAX_DECODED_FRAMES);

struct Probed {
  double sample_rate = 0.0;
  size_t channels = 0;
  std::optional<uint64_t> frames;  // per channel, as the header declares it; none when it does not
};

// What a file's header says, read the way `decode` opens a file (regular files only, the same
// containers and codecs, the same messages) without decoding a sample. A declared length above
// `max_frames` is refused with decode's "audio file too long: ..." message.
Result<Probed> probe(const std::string& path, size_t max_frames = MAX_DECODED_FRAMES);

}  // namespace plenvor::assets
