/*
 * Checks the request, then streams a header and interleaved samples through a byte buffer into a
 * temporary file, which is committed to the target path last. The sizes in the header are computed
 * beforehand from the channel lengths and not patched afterwards, so the sample loop must write
 * exactly the number of bytes announced.
 */
#include "assets/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "files/temp_file.h"
#include "random/thread_source.h"

namespace plenvor::assets {
namespace {

constexpr size_t BUFFER_BYTES = 64 * 1024;
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_FLOAT = 3;

bool depth_supported(uint16_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Little-endian bytes gathered for the file.
class Bytes {
 public:
  void u16(uint16_t v) { put(v, 2); }
  void u32(uint32_t v) { put(v, 4); }
  void tag(const char* t) { data_.insert(data_.end(), t, t + 4); }
  // Appends the low `count` bytes of v, lowest first, so a negative 24-bit sample cast to unsigned
  // comes out in two's complement: -2 gives FE FF FF.
  void put(uint64_t v, int count) {
    for (int i = 0; i < count; ++i) data_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  size_t size() const { return data_.size(); }
  const uint8_t* data() const { return data_.data(); }
  void clear() { data_.clear(); }

 private:
  std::vector<uint8_t> data_;
};

void write_header(Bytes& h, size_t channels, uint16_t bits, uint32_t rate, uint64_t frames,
                  uint64_t data_bytes) {
  const bool is_float = bits == 32;
  const uint32_t bytes_per_sample = bits / 8;
  const uint32_t fmt_bytes = is_float ? 18 : 16;
  const uint32_t fact_bytes = is_float ? 12 : 0;
  const uint64_t pad = data_bytes & 1;
  h.tag("RIFF");
  // Counts everything after this field, pad byte included: 36 + data for integer PCM, 50 + data
  // for float with its longer fmt chunk and the added fact chunk.
  h.u32(static_cast<uint32_t>(4 + 8 + fmt_bytes + fact_bytes + 8 + data_bytes + pad));
  h.tag("WAVE");
  h.tag("fmt ");
  h.u32(fmt_bytes);
  h.u16(is_float ? FORMAT_FLOAT : FORMAT_PCM);
  h.u16(static_cast<uint16_t>(channels));
  h.u32(rate);
  h.u32(static_cast<uint32_t>(rate * channels * bytes_per_sample));
  h.u16(static_cast<uint16_t>(channels * bytes_per_sample));
  h.u16(bits);
  if (is_float) {
    h.u16(0);  // no extension
    h.tag("fact");
    h.u32(4);
    h.u32(static_cast<uint32_t>(frames));
  }
  h.tag("data");
  h.u32(static_cast<uint32_t>(data_bytes));
}

// Whether the request can be written, and why not.
Status check_request(std::span<const std::vector<float>> channels, uint16_t bits, double rate) {
  if (!depth_supported(bits)) {
    return Error{"cannot write " + std::to_string(bits) + "-bit WAV files: the depth must be 8, 16, 24 or 32 bits"};
  }
  if (channels.empty()) return Error{"no channels to write"};
  // Keeps a frame of 4-byte samples within the header's 16-bit frame size: at most 16383 channels,
  // or 65532 bytes.
  if (channels.size() > std::numeric_limits<uint16_t>::max() / 4) return Error{"too many channels for a WAV file"};
  for (const auto& c : channels) {
    if (c.size() != channels[0].size()) return Error{"channels of different lengths cannot be written together"};
  }
  // Written as a negation so that NaN is refused too; the upper bound keeps the later cast to
  // uint32_t defined.
  if (!(rate >= 1.0 && rate < 4294967296.0))
    return Error{"cannot write a WAV file at a sample rate of " + std::to_string(rate)};
  const uint64_t frames = channels[0].size();
  // Leaves 64 bytes for the headers and the pad byte, so the RIFF size still fits 32 bits. The
  // test below divides instead of multiplying, so a huge frame count cannot overflow it.
  const uint64_t limit = std::numeric_limits<uint32_t>::max() - 64;
  if (frames > limit / (channels.size() * (bits / 8))) return Error{"too much audio for a WAV file (over 4 GiB)"};
  return {};
}

}  // namespace

int32_t quantise_sample(float x, uint16_t bits, double r1, double r2) {
  const double scale = std::ldexp(1.0, bits - 1) - 1.0;
  // NaN has to go here, since the clamp would pass it on to lround.
  double v = std::isnan(x) ? 0.0 : static_cast<double>(x);
  // With both draws between 0 and 1 the shift stays within one integer step. It comes before the
  // clamp, so full scale cannot overflow: 16-bit results run from -32767 to 32767, and 0.5 without
  // dither becomes 16383.5, rounded to 16384.
  if (bits <= 16) v += (r1 - r2) / scale;
  return static_cast<int32_t>(std::lround(std::clamp(v, -1.0, 1.0) * scale));
}

Status write_wav(const std::string& path, std::span<const std::vector<float>> channels, uint16_t bits,
                 double rate) {
  if (Status request = check_request(channels, bits, rate); !request) return request;

  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return Error{ec.message()};
  }
  files::TempFile file;
  if (Status opened = file.open(path + ".partial-"); !opened) return opened;

  const uint64_t frames = channels[0].size();
  const uint64_t data_bytes = frames * channels.size() * (bits / 8);
  Bytes out;
  write_header(out, channels.size(), bits, static_cast<uint32_t>(rate), frames, data_bytes);
  std::mt19937& source = random::thread_source();
  for (uint64_t i = 0; i < frames; ++i) {
    for (const auto& channel : channels) {
      const float x = channel[i];
      if (bits == 32) {
        uint32_t word;
        std::memcpy(&word, &x, sizeof word);
        out.u32(word);
      } else {
        const double r1 = bits <= 16 ? random::unit(source) : 0.0;
        const double r2 = bits <= 16 ? random::unit(source) : 0.0;
        const int32_t v = quantise_sample(x, bits, r1, r2);
        // 8-bit WAV samples are unsigned, centred on 128.
        out.put(static_cast<uint32_t>(bits == 8 ? v + 128 : v), bits / 8);
      }
    }
    // Tested between frames, so the buffer passes the limit by less than one frame.
    if (out.size() >= BUFFER_BYTES) {
      if (!file.write(out.data(), out.size())) return Error{file.error()};
      out.clear();
    }
  }
  // RIFF chunks are padded to an even length: three mono 8-bit frames get one zero byte, which the
  // RIFF size counts and the data size does not.
  if (data_bytes & 1) out.put(0, 1);
  if (!file.write(out.data(), out.size())) return Error{file.error()};
  return file.commit(path);
}

}  // namespace plenvor::assets
