#include "assets/decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include "assets/sample_convert.h"
#include "held/held_samples.h"
#include "workers/workers.h"

namespace plenvor::assets {
namespace {

constexpr int READ_BUFFER_BYTES = 64 * 1024;

// Demuxers by their FFmpeg names; a demuxer whose name list shares one of these is accepted
// ("mov,mp4,m4a,3gp,3g2,mj2" and "matroska,webm" are single demuxers).
constexpr const char* CONTAINERS = "wav,aiff,flac,mp3,ogg,mov,mp4,m4a,caf,matroska,webm";

constexpr std::array PCM = {
    AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S8,    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE,
    AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE,
    AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
};
constexpr std::array COMPRESSED = {
    AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_ADPCM_MS, AV_CODEC_ID_FLAC, AV_CODEC_ID_MP1,  AV_CODEC_ID_MP2,
    AV_CODEC_ID_MP3,           AV_CODEC_ID_VORBIS,   AV_CODEC_ID_AAC,  AV_CODEC_ID_ALAC,
};

template <size_t N>
bool listed(const std::array<AVCodecID, N>& list, AVCodecID id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Whether the demuxer (by its FFmpeg name list) carries this codec in a format the suite reads:
// WAV only PCM and the two ADPCMs, AIFF only PCM, MP4 only AAC and ALAC, Ogg only Vorbis; CAF and
// Matroska any codec the suite decodes.
bool codec_accepted(const char* demuxer, AVCodecID id) {
  const auto is = [demuxer](const char* names) { return av_match_list(demuxer, names, ',') > 0; };
  if (is("wav")) return listed(PCM, id) || id == AV_CODEC_ID_ADPCM_IMA_WAV || id == AV_CODEC_ID_ADPCM_MS;
  if (is("aiff")) return listed(PCM, id);
  if (is("flac")) return id == AV_CODEC_ID_FLAC;
  if (is("mp3")) return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
  if (is("ogg")) return id == AV_CODEC_ID_VORBIS;
  if (is("mov")) return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_ALAC;
  return listed(PCM, id) || listed(COMPRESSED, id);
}

// The decoder for a codec; for MPEG audio the floating-point one, which keeps the full precision.
const AVCodec* find_decoder(AVCodecID id) {
  const char* float_name = id == AV_CODEC_ID_MP1   ? "mp1float"
                           : id == AV_CODEC_ID_MP2 ? "mp2float"
                           : id == AV_CODEC_ID_MP3 ? "mp3float"
                                                   : nullptr;
  const AVCodec* codec = float_name ? avcodec_find_decoder_by_name(float_name) : nullptr;
  return codec ? codec : avcodec_find_decoder(id);
}

// The libraries log to stderr by default; a plug-in must never print.
void quiet_libraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The text after the last dot of the last path component, when that dot does not start the name.
std::string extension_of(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

// The open file behind the libraries' byte stream: reads and seeks go through the descriptor, so
// the path is never interpreted as a URL or protocol.
struct FileSource {
  int fd = -1;
  ~FileSource() {
    if (fd >= 0) ::close(fd);
  }

  static int read(void* opaque, uint8_t* buf, int size) {
    const int fd = static_cast<FileSource*>(opaque)->fd;
    for (;;) {
      const ssize_t n = ::read(fd, buf, static_cast<size_t>(size));
      if (n > 0) return static_cast<int>(n);
      if (n == 0) return AVERROR_EOF;
      if (errno != EINTR) return AVERROR(errno);
    }
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<FileSource*>(opaque)->fd;
    if (whence & AVSEEK_SIZE) {
      struct stat st {};
      return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
  }
};

// Containers may ask to open further files (references, playlists): every such request is refused.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

struct IoDeleter {
  void operator()(AVIOContext* io) const {
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatDeleter {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct DictDeleter {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

// The container's default track: its first audio track marked as the default, else its first audio
// track; -1 when it has none.
int default_track(const AVFormatContext& ctx) {
  int first = -1;
  for (unsigned i = 0; i < ctx.nb_streams; ++i) {
    const AVStream& s = *ctx.streams[i];
    if (s.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (s.disposition & AV_DISPOSITION_DEFAULT) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

// Appends one decoded buffer to the output channels, made on the first buffer. False, with
// nothing appended, when the channels would pass `max_frames`.
bool append_frame(const AVFrame& frame, size_t max_frames, Decoded& out) {
  const int channels = frame.ch_layout.nb_channels;
  if (channels <= 0 || frame.nb_samples <= 0) return true;
  const size_t frames = static_cast<size_t>(frame.nb_samples);
  const size_t have = out.channels.empty() ? 0 : out.channels[0].size();
  if (frames > max_frames - have) return false;
  if (out.channels.empty()) out.channels.resize(static_cast<size_t>(std::min(channels, 2)));
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const SampleKind kind = sample_kind(av_get_packed_sample_fmt(format));
  for (size_t k = 0; k < out.channels.size(); ++k) {
    // A stream that narrows part-way repeats its last channel rather than reading past the buffer.
    const int source = std::min(static_cast<int>(k), channels - 1);
    std::vector<float>& dest = out.channels[k];
    const size_t at = dest.size();
    // Capacity doubles but stops at the limit, so a file near it never reserves twice what it keeps.
    if (at + frames > dest.capacity())
      dest.reserve(std::min(std::max(at + frames, 2 * dest.capacity()), max_frames));
    dest.resize(at + frames);
    const uint8_t* data = planar ? frame.extended_data[source] : frame.extended_data[0];
    const size_t offset = planar ? 0 : static_cast<size_t>(source);
    const size_t stride = planar ? 1 : static_cast<size_t>(channels);
    convert_samples(kind, data, offset, stride, std::span<float>(dest).subspan(at));
  }
  return true;
}

// An opened file with its default audio track's decoder ready. Members go in reverse order: the
// decoder, the container, the byte stream, then the file.
struct Opened {
  FileSource file;
  std::unique_ptr<AVIOContext, IoDeleter> io;
  std::unique_ptr<AVFormatContext, FormatDeleter> ctx;
  std::unique_ptr<AVCodecContext, CodecDeleter> dec;
  int track = -1;
};

// The decoder of the opened container's default audio track, if the suite reads its codec.
Status open_decoder(Opened& o) {
  o.track = default_track(*o.ctx);
  if (o.track < 0) return Error{"no audio track in file"};
  const AVCodecParameters* params = o.ctx->streams[o.track]->codecpar;
  if (!codec_accepted(o.ctx->iformat->name, params->codec_id)) {
    return Error{"no decoder: unsupported codec (" + std::string(avcodec_get_name(params->codec_id)) + ")"};
  }
  const AVCodec* codec = find_decoder(params->codec_id);
  if (!codec) return Error{"no decoder: " + error_text(AVERROR_DECODER_NOT_FOUND)};
  o.dec.reset(avcodec_alloc_context3(codec));
  if (!o.dec) return Error{"no decoder: " + error_text(AVERROR(ENOMEM))};
  int err = avcodec_parameters_to_context(o.dec.get(), params);
  if (err < 0) return Error{"no decoder: " + error_text(err)};
  // Leave encoder delay and padding in: the decoder only reports them instead of cutting them.
  o.dec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
  o.dec->thread_count = 1;
  err = avcodec_open2(o.dec.get(), codec, nullptr);
  if (err < 0) return Error{"no decoder: " + error_text(err)};
  return {};
}

// Opens a regular file, probes its container from its first bytes and opens the decoder of its
// default audio track; reads the header only.
Result<std::unique_ptr<Opened>> open_audio(const std::string& path) {
  auto opened = std::make_unique<Opened>();
  FileSource& file = opened->file;
  // Opening a pipe without a writer would wait for one: O_NONBLOCK returns at once. The type is
  // checked on the opened descriptor, not on the name. Reads of a regular file ignore the flag.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file.fd < 0) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return Error{"cannot open " + path + ": " + std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return Error{"cannot open " + path + ": " + std::strerror(EISDIR)};
  // Devices (/dev/zero, /dev/urandom) never end and pipes may never deliver.
  if (!S_ISREG(st.st_mode)) return Error{"cannot open " + path + ": not a regular file"};
  // The prober would go by the extension alone.
  if (st.st_size == 0) return Error{"unsupported audio file: the file is empty"};

  auto* buffer = static_cast<unsigned char*>(av_malloc(READ_BUFFER_BYTES));
  if (!buffer) return Error{"unsupported audio file: " + error_text(AVERROR(ENOMEM))};
  opened->io.reset(
      avio_alloc_context(buffer, READ_BUFFER_BYTES, 0, &file, &FileSource::read, nullptr, &FileSource::seek));
  if (!opened->io) {
    av_free(buffer);
    return Error{"unsupported audio file: " + error_text(AVERROR(ENOMEM))};
  }

  // The prober's only hint is the extension, handed over as a file name.
  const std::string ext = extension_of(path);
  const std::string hint = ext.empty() ? std::string() : "audio." + ext;
  const AVInputFormat* format = nullptr;
  int err = av_probe_input_buffer2(opened->io.get(), &format, hint.c_str(), nullptr, 0, 0);
  if (err < 0) return Error{"unsupported audio file: " + error_text(err)};
  if (av_match_list(format->name, CONTAINERS, ',') <= 0) {
    return Error{"unsupported audio file: " + std::string(format->long_name ? format->long_name : format->name) +
                 " is not a supported format"};
  }

  AVFormatContext* raw_ctx = avformat_alloc_context();
  if (!raw_ctx) return Error{"unsupported audio file: " + error_text(AVERROR(ENOMEM))};
  raw_ctx->pb = opened->io.get();
  raw_ctx->io_open = &refuse_nested_open;
  raw_ctx->format_whitelist = av_strdup(CONTAINERS);
  AVDictionary* raw_opts = nullptr;
  // Edit lists carry MP4's encoder delay and padding: keep those samples.
  av_dict_set(&raw_opts, "ignore_editlist", "1", 0);
  err = avformat_open_input(&raw_ctx, hint.c_str(), format, &raw_opts);  // frees raw_ctx on failure
  std::unique_ptr<AVDictionary, DictDeleter> opts(raw_opts);
  if (err < 0) return Error{"unsupported audio file: " + error_text(err)};
  opened->ctx.reset(raw_ctx);
  if (auto dec = open_decoder(*opened); !dec) return dec.error();
  return opened;
}

std::string too_long_text(size_t max_frames) {
  return "audio file too long: it decodes to more than " + std::to_string(max_frames) + " frames per channel, the limit";
}

Result<Decoded> decode_file(const std::string& path, size_t max_frames) {
  auto opened = open_audio(path);
  if (!opened) return opened.error();
  AVFormatContext* ctx = (*opened)->ctx.get();
  AVCodecContext* dec = (*opened)->dec.get();
  const int track = (*opened)->track;
  const AVCodecParameters* params = ctx->streams[track]->codecpar;

  Decoded out;
  out.sample_rate = params->sample_rate > 0 ? params->sample_rate : 44100.0;
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!packet || !frame) return Error{"no decoder: " + error_text(AVERROR(ENOMEM))};

  // Takes every buffer the decoder has ready; false when decoding must stop.
  bool too_long = false;
  const auto drain = [&]() {
    for (;;) {
      const int got = avcodec_receive_frame(dec, frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got == AVERROR_INVALIDDATA) return true;
      if (got < 0) return false;
      if (!append_frame(*frame, max_frames, out)) {
        too_long = true;
        return false;
      }
      if (frame->sample_rate > 0) out.sample_rate = frame->sample_rate;
      av_frame_unref(frame.get());
    }
  };

  // A load that nobody wants any more stops between packets.
  bool going = true;
  while (going && !workers::cancelled() && av_read_frame(ctx, packet.get()) >= 0) {
    if (packet->stream_index == track) {
      const int sent = avcodec_send_packet(dec, packet.get());
      if (sent == 0 || sent == AVERROR_INVALIDDATA) {
        going = drain();
      } else {
        going = false;
      }
    }
    av_packet_unref(packet.get());
  }
  // Buffers the decoder still holds at the end of the stream.
  if (!too_long && avcodec_send_packet(dec, nullptr) == 0) drain();
  if (too_long) {
    return Error{too_long_text(max_frames)};
  }
  if (workers::cancelled()) return Error{"decoding cancelled: nobody wants " + path + " any more"};

  if (out.channels.empty() || out.channels[0].empty()) return Error{"file decoded to zero samples"};
  return out;
}

// Frames per channel the header declares: the track's duration, else the container's; none when
// neither is given.
std::optional<uint64_t> declared_frames(const Opened& o, double rate) {
  const AVStream& st = *o.ctx->streams[o.track];
  double seconds = -1.0;
  if (st.duration != AV_NOPTS_VALUE && st.duration > 0) seconds = static_cast<double>(st.duration) * av_q2d(st.time_base);
  else if (o.ctx->duration != AV_NOPTS_VALUE && o.ctx->duration > 0) seconds = static_cast<double>(o.ctx->duration) / AV_TIME_BASE;
  if (seconds < 0.0) return std::nullopt;
  return static_cast<uint64_t>(std::llround(seconds * rate));
}

Result<Probed> probe_file(const std::string& path, size_t max_frames) {
  auto opened = open_audio(path);
  if (!opened) return opened.error();
  const AVCodecParameters* params = (*opened)->ctx->streams[(*opened)->track]->codecpar;
  // Some demuxers (FLAC's) leave the rate and channels to the decoder, which reads them from the
  // stream header when it is opened.
  const AVCodecContext* dec = (*opened)->dec.get();
  const int rate = params->sample_rate > 0 ? params->sample_rate : dec->sample_rate;
  const int channels = params->ch_layout.nb_channels > 0 ? params->ch_layout.nb_channels : dec->ch_layout.nb_channels;
  Probed out;
  out.sample_rate = rate > 0 ? rate : 44100.0;
  out.channels = static_cast<size_t>(std::max(channels, 0));
  out.frames = declared_frames(**opened, out.sample_rate);
  if (out.frames && *out.frames > max_frames) return Error{too_long_text(max_frames)};
  return out;
}

}  // namespace

Result<Probed> probe(const std::string& path, size_t max_frames) {
  quiet_libraries();
  try {
    return probe_file(path, max_frames);
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to read " + path};
  }
}

Result<Decoded> decode(const std::string& path, size_t max_frames) {
  quiet_libraries();
  try {
    return decode_file(path, max_frames);
  } catch (const std::bad_alloc&) {
    return Error{"not enough memory to decode " + path};
  }
}

Result<Decoded> decode_to_play(const std::string& path, size_t max_frames) {
  auto decoded = decode(path, max_frames);
  if (!decoded) return decoded;
  for (std::vector<float>& channel : decoded->channels)
    held::hold_samples(channel.data(), channel.size(), held::DECODED_LIMIT);
  return decoded;
}

}  // namespace plenvor::assets
