// Writing WAV files: the stored words of each depth, dither, the header as other readers see it,
// folders, refusals, and that a failed write leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "assets/decode.h"
#include "assets/wav_writer.h"
#include "support/scratch_file.h"

namespace plenvor::assets {
namespace {

namespace fs = std::filesystem;

// Empties and recreates the same folder on every call, so a test calls it once and keeps the
// returned string: a second call would delete what the test has written. The trailing slash lets
// tests append bare file names.
std::string scratch_dir() {
  const fs::path dir = plenvor::test::scratch_file("wav_writer", "");
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string() + "/";
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads four bytes, lowest first: the loop starts at the highest byte and shifts it up. The cast
// to uint8_t stops a byte above 127 from sign-extending over the others. Nothing checks bounds, so
// at + 4 must not pass the end of b.
uint32_t u32_at(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The data chunk's bytes, found by walking the chunks.
std::string data_chunk(const std::string& b) {
  // Chunks begin after the 12 bytes of "RIFF", size and "WAVE"; the condition keeps the eight-byte
  // chunk header readable.
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = u32_at(b, at + 4);
    if (b.compare(at, 4, "data") == 0) return b.substr(at + 8, size);
    // A chunk's size leaves out its pad byte, so an odd body needs one more step: size 9 advances
    // 8 + 9 + 1 = 18.
    at += 8 + size + (size & 1);
  }
  return {};
}

int32_t s24_at(const std::string& d, size_t i) {
  const uint32_t v = static_cast<uint8_t>(d[3 * i]) | static_cast<uint8_t>(d[3 * i + 1]) << 8 |
                     static_cast<uint8_t>(d[3 * i + 2]) << 16;
  // Moves the 24-bit sign into bit 31, then shifts back so it fills the top byte: 0xC00000 becomes
  // 0xC0000000 and then -4194304.
  return static_cast<int32_t>(v << 8) >> 8;
}

// A failed ASSERT here returns from this helper only; the calling test carries on to its own
// checks.
void write_ok(const std::string& path, const std::vector<std::vector<float>>& channels, uint16_t bits,
              double rate) {
  const auto written = write_wav(path, channels, bits, rate);
  ASSERT_TRUE(written.ok()) << written.error().message;
}

TEST(WavWriter, Writes24BitWordsRoundedAndClamped) {
  const std::string path = scratch_dir() + "a.wav";
  const std::vector<float> x = {1.0f, -1.0f, 1.5f, -2.0f, 0.5f, -0.5f, 0.0f, std::nanf(""), 1e-9f, 0.25f};
  // Full scale is 8388607 both ways, so -8388608 is never expected. Half scale is 4194303.5, which
  // rounds away from zero to 4194304; NaN is stored as silence.
  const int32_t want[] = {8388607, -8388607, 8388607, -8388607, 4194304, -4194304, 0, 0, 0, 2097152};
  write_ok(path, {x}, 24, 48000.0);
  const std::string data = data_chunk(read_bytes(path));
  ASSERT_EQ(data.size(), 3 * x.size());
  for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(s24_at(data, i), want[i]) << "sample " << i;
}

TEST(WavWriter, Writes32BitFloatsExactly) {
  const std::string path = scratch_dir() + "f.wav";
  const std::vector<float> left = {1.5f, -3.25f, 1e-30f, 0.1f}, right = {-1.0f, 7.0f, 0.0f, -0.1f};
  write_ok(path, {left, right}, 32, 96000.0);
  const std::string bytes = read_bytes(path);
  // The format tag is the low half of this word; the mask drops the channel count that shares it.
  EXPECT_EQ(u32_at(bytes, 20) & 0xFFFF, 3u);  // IEEE float
  const std::string data = data_chunk(bytes);
  // Each frame is two interleaved four-byte floats, left first.
  ASSERT_EQ(data.size(), 8 * left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    float l, r;
    std::memcpy(&l, &data[8 * i], 4);
    std::memcpy(&r, &data[8 * i + 4], 4);
    EXPECT_EQ(l, left[i]);
    EXPECT_EQ(r, right[i]);
  }
  const auto back = decode(path);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->channels[1], right);
}

TEST(WavWriter, SixteenBitSilenceIsDitheredByAtMostOneStep) {
  const std::string path = scratch_dir() + "d.wav";
  write_ok(path, {std::vector<float>(20000, 0.0f)}, 16, 44100.0);
  const std::string data = data_chunk(read_bytes(path));
  ASSERT_EQ(data.size(), 40000u);
  int nonzero = 0;
  double sum = 0.0;
  for (size_t i = 0; i < 20000; ++i) {
    const auto v =
        static_cast<int16_t>(static_cast<uint8_t>(data[2 * i]) | static_cast<uint8_t>(data[2 * i + 1]) << 8);
    ASSERT_LE(std::abs(v), 1);
    nonzero += v != 0;
    sum += v;
  }
  // Triangular dither over +-1 step rounds to +-1 a quarter of the time.
  EXPECT_NEAR(nonzero / 20000.0, 0.25, 0.03);
  // For independent draws the mean of 20000 samples has a deviation near 0.0035, so this bound
  // catches a biased dither without failing by chance.
  EXPECT_NEAR(sum / 20000.0, 0.0, 0.02);
}

TEST(WavWriter, QuantisingFollowsTheDitherRule) {
  struct Case {
    float x;
    uint16_t bits;
    double r1, r2;
    int32_t want;
  };
  // The dither added is r1 - r2, in steps. At full scale 32767 + 0.99 would round to 32768, so the
  // clamp has to come after the dither. Eight-bit results are signed here.
  const Case cases[] = {
      {0.0f, 16, 0.9, 0.1, 1},  // 0.8 of a step up rounds to one step
      {0.0f, 16, 0.1, 0.9, -1},       {0.0f, 16, 0.5, 0.5, 0},     {1.0f, 16, 0.99, 0.0, 32767},
      {-1.0f, 16, 0.0, 0.99, -32767}, {0.5f, 16, 0.0, 0.0, 16384},  // 16383.5 rounds away from zero
      {0.0f, 8, 0.75, 0.0, 1},        {-0.5f, 8, 0.0, 0.0, -64},    // -63.5 rounds away from zero
      {0.5f, 24, 0.9, 0.0, 4194304},                                // no dither above 16 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quantise_sample(c.x, c.bits, c.r1, c.r2), c.want) << c.x << " at " << c.bits << " bits";
  }
}

TEST(WavWriter, HeaderReadsBackThroughTheDecoder) {
  const std::string dir = scratch_dir();
  struct Case {
    uint16_t bits;
    size_t channels, frames;
    double rate;
  };
  // Odd data sizes (mono 24- and 8-bit, odd frames) need the pad byte.
  const Case cases[] = {{24, 1, 3, 44100.9}, {8, 1, 5, 8000.0}, {16, 2, 100, 48000.0}, {32, 3, 7, 22050.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
    const std::string path = dir + std::to_string(c.bits) + ".wav";
    std::vector<std::vector<float>> in(c.channels, std::vector<float>(c.frames, 0.5f));
    write_ok(path, in, c.bits, c.rate);
    const std::string bytes = read_bytes(path);
    // The RIFF size omits its own eight-byte header but counts the pad byte, as in the mono 24-bit
    // case with 9 data bytes.
    EXPECT_EQ(u32_at(bytes, 4) + 8, bytes.size());
    // The header holds whole hertz, so 44100.9 is stored as 44100.
    EXPECT_EQ(u32_at(bytes, 24), static_cast<uint32_t>(c.rate));
    const auto back = decode(path);
    ASSERT_TRUE(back.ok()) << back.error().message;
    const Decoded& d = *back;
    EXPECT_EQ(d.sample_rate, std::trunc(c.rate));
    // The decoder hands back at most two channels, so the three-channel file returns two.
    ASSERT_EQ(d.channels.size(), std::min<size_t>(c.channels, 2));
    ASSERT_EQ(d.channels[0].size(), c.frames);
    // The tolerance is two steps of 1/128, set by the coarsest depth, 8 bits.
    EXPECT_NEAR(d.channels[0][0], 0.5f, 1.0 / 64);
  }
}

TEST(WavWriter, CreatesMissingFoldersAndReplacesAnOlderFile) {
  const std::string path = scratch_dir() + "one/two/three/take.wav";
  write_ok(path, {std::vector<float>(10, 0.1f)}, 24, 48000.0);
  const auto first = fs::file_size(path);
  write_ok(path, {std::vector<float>(20, 0.1f)}, 24, 48000.0);
  // Ten more mono frames of three bytes add 30; both data sizes are even, so no pad byte enters
  // the difference. Appending to the older file would add more.
  EXPECT_EQ(fs::file_size(path), first + 30);
  // Only the file itself: no temporary files left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}

TEST(WavWriter, RefusesWhatItCannotWriteCorrectly) {
  const std::string dir = scratch_dir();
  const std::vector<float> one(4, 0.0f);
  struct Case {
    std::vector<std::vector<float>> channels;
    uint16_t bits;
    double rate;
  };
  // In order: unsupported depths, no channels, channels of unequal length (4 and 3), then rates
  // that are zero, NaN or too large for the header's 32-bit field.
  const Case cases[] = {
      {{one}, 12, 48000.0}, {{one}, 20, 48000.0},
      {{one}, 0, 48000.0},  {{one}, 64, 48000.0},
      {{}, 24, 48000.0},    {{one, std::vector<float>(3)}, 24, 48000.0},
      {{one}, 24, 0.0},     {{one}, 24, std::numeric_limits<double>::quiet_NaN()},
      {{one}, 24, 1e12},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "refused.wav";
    const auto written = write_wav(path, c.channels, c.bits, c.rate);
    ASSERT_FALSE(written.ok()) << c.bits << " bits at " << c.rate;
    EXPECT_FALSE(written.error().message.empty());
    EXPECT_FALSE(fs::exists(path));
  }
  // A parent "folder" that is a file.
  std::ofstream(dir + "plain") << "x";
  const auto written = write_wav(dir + "plain/take.wav", std::vector<std::vector<float>>{one}, 24, 48000.0);
  ASSERT_FALSE(written.ok());
  EXPECT_FALSE(written.error().message.empty());
}

TEST(WavWriter, AFailedWriteLeavesTheOlderFileAndNoPartialOne) {
  const std::string dir = scratch_dir();
  const std::string path = dir + "take.wav";
  write_ok(path, {std::vector<float>(10, 0.25f)}, 24, 48000.0);
  const std::string before = read_bytes(path);

  // Files may not grow past 64 KiB while the limit holds: the write fails part-way.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process; ignored, the oversized write returns EFBIG
  // instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit drops, because an unprivileged process could not raise a lowered hard
  // limit again.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // 200000 samples of three bytes make 600000, well past the 65536 allowed.
  const auto written =
      write_wav(path, std::vector<std::vector<float>>{std::vector<float>(200000, 0.5f)}, 24, 48000.0);
  // Limit and handler are restored before any assertion, since a failing ASSERT returns at once
  // and would leave later tests under the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message, std::strerror(EFBIG));
  EXPECT_EQ(read_bytes(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace plenvor::assets
