// Decoding audio files: every accepted container and codec against FFmpeg's own command-line
// decoder (encoder delay and padding kept on both sides), and the refusals of everything else.
// The fixtures are made at test time with ffmpeg, sox, flac, lame and oggenc; a missing tool fails
// the test (scripts/install-deps.sh installs them all).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "assets/decode.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace plenvor::assets {
namespace {

namespace fs = std::filesystem;

std::string scratch_dir() {
  const fs::path dir = plenvor::test::scratch_file("decode", "");
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string() + "/";
}

// Runs a fixture-making command; the first word names the tool.
void make_with(const std::string& command) {
  const test::Output o = test::run("(" + command + ") </dev/null >/dev/null 2>&1");
  ASSERT_EQ(o.status, 0)
      << "fixture command failed (status 127: the tool is missing; scripts/install-deps.sh "
         "installs ffmpeg, sox, flac, lame and vorbis-tools): "
      << command;
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Interleaved 32-bit floats from a raw file.
std::vector<float> read_floats(const std::string& path) {
  const std::string bytes = read_bytes(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The decoded file, or no channels (and a failure) when decoding refused it.
Decoded decoded_ok(const std::string& path) {
  auto result = decode(path);
  if (!result) {
    ADD_FAILURE() << "decode failed: " << result.error().message;
    return {};
  }
  return std::move(result).value();
}

struct Fixture {
  const char* name;  // file name in the scratch folder
  // ffmpeg output options when it makes the file from src.wav (stereo 44.1 kHz), else "".
  const char* ffmpeg;
  const char* command;  // otherwise the command that makes it; {} is the file name
  int file_channels;    // channels in the file
  double tolerance;     // largest difference from the reference decoder
};

// PCM and lossless codecs convert exactly; the lossy decoders are the reference's own code, so only
// their float arithmetic may round differently.
const Fixture FIXTURES[] = {
    {"s16.wav", "-c:a pcm_s16le", "", 2, 0.0},
    {"s24.wav", "-c:a pcm_s24le", "", 2, 0.0},
    {"s32.wav", "-c:a pcm_s32le", "", 2, 0.0},
    {"u8.wav", "-c:a pcm_u8", "", 2, 0.0},
    {"f32.wav", "-c:a pcm_f32le", "", 2, 0.0},
    {"f64.wav", "-c:a pcm_f64le", "", 2, 0.0},
    {"ima.wav", "-c:a adpcm_ima_wav", "", 2, 0.0},
    {"ms.wav", "-c:a adpcm_ms", "", 2, 0.0},
    {"s24.aiff", "-c:a pcm_s24be", "", 2, 0.0},
    {"layer2.mp2", "-c:a mp2", "", 2, 1e-6},
    {"aac.m4a", "-c:a aac", "", 2, 1e-6},
    {"alac.m4a", "-c:a alac", "", 2, 0.0},
    {"pcm.caf", "-c:a pcm_s16be", "", 2, 0.0},
    {"alac.caf", "-c:a alac", "", 2, 0.0},
    {"flac.mkv", "-c:a flac", "", 2, 0.0},
    {"vorbis.webm", "-c:a libvorbis", "", 2, 1e-6},
    {"s16.aiff", "", "sox src.wav -b 16 {}", 2, 0.0},
    {"stereo.flac", "", "flac -s -o {} src.wav", 2, 0.0},
    {"mono.flac", "", "sox src.wav -c 1 mono.wav remix 1 && flac -s -o {} mono.wav", 1, 0.0},
    {"six.flac", "", "flac -s -o {} six.wav", 6, 0.0},
    {"lame.mp3", "", "lame --quiet src.wav {}", 2, 1e-6},
    {"vorbis.ogg", "", "oggenc -Q -o {} src.wav", 2, 1e-6},
};

// The reference: one ffmpeg run decoding every fixture to <name>.raw (interleaved floats), with
// encoder delay and padding kept (the decoders' manual skipping, MP4 edit lists ignored) and the
// floating-point MPEG audio decoders.
std::string reference_command() {
  std::string inputs, outputs;
  int index = 0;
  for (const Fixture& f : FIXTURES) {
    const std::string ext = fs::path(f.name).extension().string();
    inputs += " -flags2 +skip_manual";
    if (ext == ".m4a") inputs += " -ignore_editlist 1";
    if (ext == ".mp2") inputs += " -c:a mp2float";
    inputs += " -i " + std::string(f.name);
    outputs += " -map " + std::to_string(index++) + ":a -f f32le -c:a pcm_f32le " + f.name + ".raw";
  }
  return "ffmpeg -nostdin -y" + inputs + outputs;
}

TEST(Decode, EveryAcceptedFormatDecodesLikeTheReferenceDecoder) {
  const std::string dir = scratch_dir();
  const std::string in_dir = "cd '" + dir + "' && ";
  make_with(in_dir + "sox -n -r 44100 -c 2 -b 16 src.wav synth 0.3 sine 440 sine 1250 gain -3");
  make_with(in_dir + "sox -n -r 48000 -c 6 -b 16 six.wav synth 0.2 sine 100 sine 200 sine 300 sine 400 " +
            "sine 500 sine 600 gain -6");
  std::string ffmpeg = "ffmpeg -nostdin -y -i src.wav";
  for (const Fixture& f : FIXTURES) {
    if (*f.ffmpeg) {
      ffmpeg += " " + std::string(f.ffmpeg) + " " + f.name;
    } else {
      std::string command = f.command;
      command.replace(command.find("{}"), 2, f.name);
      make_with(in_dir + command);
    }
  }
  make_with(in_dir + ffmpeg);
  make_with(in_dir + reference_command());

  for (const Fixture& f : FIXTURES) {
    SCOPED_TRACE(f.name);
    const std::vector<float> want = read_floats(dir + f.name + ".raw");
    const Decoded got = decoded_ok(dir + f.name);
    if (got.channels.empty()) continue;

    const size_t kept = std::min(f.file_channels, 2);
    ASSERT_EQ(got.channels.size(), kept);
    EXPECT_EQ(got.sample_rate, f.file_channels == 6 ? 48000.0 : 44100.0);
    const size_t frames = want.size() / static_cast<size_t>(f.file_channels);
    ASSERT_GT(frames, 0u);
    for (const auto& c : got.channels) ASSERT_EQ(c.size(), frames);
    double worst = 0.0;
    for (size_t i = 0; i < frames; ++i) {
      for (size_t c = 0; c < kept; ++c) {
        worst = std::max(worst, std::abs(double(got.channels[c][i]) - want[i * f.file_channels + c]));
      }
    }
    EXPECT_LE(worst, f.tolerance);
  }
}

TEST(Decode, EncoderDelayAndPaddingAreKept) {
  // LAME's delay and padding and AAC's priming frame stay in: more frames than the source has.
  const std::string dir = scratch_dir();
  make_with("cd '" + dir + "' && sox -n -r 44100 -c 1 -b 16 src.wav synth 0.25 sine 440");
  make_with("cd '" + dir + "' && lame --quiet src.wav a.mp3 && ffmpeg -nostdin -i src.wav -c:a aac a.m4a");
  for (const char* name : {"a.mp3", "a.m4a"}) {
    SCOPED_TRACE(name);
    const Decoded got = decoded_ok(dir + name);
    ASSERT_EQ(got.channels.size(), 1u);
    EXPECT_GE(got.channels[0].size(), 11025u + 1024u);
  }
}

TEST(Decode, DamagedMp3FramesAreSkipped) {
  const std::string dir = scratch_dir();
  make_with("cd '" + dir +
            "' && sox -n -r 44100 -c 1 -b 16 src.wav synth 2 sine 440 && lame --quiet -b 128 src.wav a.mp3");
  std::string bytes = read_bytes(dir + "a.mp3");
  const Decoded whole = decoded_ok(dir + "a.mp3");
  ASSERT_EQ(whole.channels.size(), 1u);
  // Overwrite a stretch of frames in the middle (headers and data) with garbage.
  for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
  write_bytes(dir + "damaged.mp3", bytes);
  const Decoded damaged = decoded_ok(dir + "damaged.mp3");
  ASSERT_EQ(damaged.channels.size(), 1u);
  EXPECT_LT(damaged.channels[0].size(), whole.channels[0].size());
  EXPECT_GT(damaged.channels[0].size(), whole.channels[0].size() * 3 / 4);
}

// A WAV header for `frames` claimed frames of mono 8-bit PCM, followed by `actual` frames.
std::string claiming_wav(uint32_t claimed_bytes, size_t actual) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string h = "RIFF" + u32(claimed_bytes + 36) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
                  u32(8000) + u16(1) + u16(8) + "data" + u32(claimed_bytes);
  return h + std::string(actual, char(0xC0));
}

TEST(Decode, AHeaderClaimingHugeLengthGivesTheFramesThatAreThere) {
  const std::string dir = scratch_dir();
  write_bytes(dir + "huge.wav", claiming_wav(0x80000000u, 1000));  // 2^31 frames claimed
  const Decoded got = decoded_ok(dir + "huge.wav");
  ASSERT_EQ(got.channels.size(), 1u);
  EXPECT_EQ(got.channels[0].size(), 1000u);
  EXPECT_FLOAT_EQ(got.channels[0][0], 0.5f);  // 0xC0 = 128 + 64
  EXPECT_EQ(got.sample_rate, 8000.0);
}

// Headers that claim far more frames than the file holds (FLAC's 36-bit total, an MP3's Xing
// frame count): the decode gives what is there, and nothing the size of the claim is allocated
// (2^36 floats would not fit in memory).
TEST(Decode, CompressedHeadersClaimingHugeLengthsGiveTheFramesThatAreThere) {
  const std::string dir = scratch_dir();
  make_with("cd '" + dir + "' && sox -n -r 8000 -c 1 -b 16 src.wav synth 0.5 sine 440 && " +
            "flac -s -o a.flac src.wav && lame --quiet -b 32 src.wav a.mp3");
  std::string flac = read_bytes(dir + "a.flac");
  // STREAMINFO follows "fLaC" and its block header; its total sample count is the low 36 bits of
  // the big-endian 64-bit word at byte 18.
  ASSERT_EQ(flac.substr(0, 4), "fLaC");
  flac[21] = static_cast<char>(flac[21] | 0x0F);
  for (int i = 22; i < 26; ++i) flac[i] = char(0xFF);
  write_bytes(dir + "lying.flac", flac);
  std::string mp3 = read_bytes(dir + "a.mp3");
  size_t tag = mp3.find("Info");
  if (tag == std::string::npos) tag = mp3.find("Xing");
  ASSERT_NE(tag, std::string::npos);
  ASSERT_TRUE(mp3[tag + 7] & 1);  // the frame count is present
  for (size_t i = tag + 8; i < tag + 12; ++i) mp3[i] = char(0xFF);
  write_bytes(dir + "lying.mp3", mp3);
  for (const char* name : {"flac", "mp3"}) {
    SCOPED_TRACE(name);
    const Decoded honest = decoded_ok(dir + "a." + name);
    const Decoded lying = decoded_ok(dir + "lying." + name);
    ASSERT_EQ(lying.channels.size(), 1u);
    EXPECT_EQ(lying.channels[0], honest.channels[0]);
  }
}

// A file that decodes past the limit is refused as soon as it does, whatever its size on disk.
TEST(Decode, StopsWhenTheDecodedLengthPassesTheLimit) {
  const std::string dir = scratch_dir();
  make_with("cd '" + dir + "' && sox -n -r 8000 -c 2 -b 16 a.flac synth 1 sine 440 && sox a.flac a.wav");
  for (const char* name : {"a.flac", "a.wav"}) {
    SCOPED_TRACE(name);
    const auto exact = decode(dir + name, 8000);
    ASSERT_TRUE(exact.ok()) << exact.error().message;
    EXPECT_EQ(exact->channels[1].size(), 8000u);
    const auto over = decode(dir + name, 7999);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message,
              "audio file too long: it decodes to more than 7999 frames per channel, the limit");
  }
}

// Decoded to be played, float and double words that are not finite read as 0 and finite ones
// beyond +-4 (+12 dBFS) are held there, doubles beyond the float range included; everything within
// passes exactly. Plain decoding keeps every word as it is (a double beyond the float range at the
// range's end). The files are the raw words wrapped as WAV by ffmpeg.
TEST(Decode, SamplesToPlayAreMadeFiniteAndHeld) {
  const std::string dir = scratch_dir();
  const double nan = std::nan(""), inf = HUGE_VAL, largest = std::numeric_limits<float>::max();
  // A double of 1e300 is written to the float file as an infinity of its sign.
  const struct {
    double word, read32, read64;
  } rows[] = {{0.5, 0.5, 0.5},     {nan, 0, 0},     {inf, 0, 0},        {-inf, 0, 0},         {3e38, 4, 4},
              {-3e38, -4, -4},     {1e3, 4, 4},     {-1e3, -4, -4},     {4.5, 4, 4},          {3.875, 3.875, 3.875},
              {-0.25, -0.25, -0.25}, {1e300, 0, 4}, {-1e300, 0, -4},    {1.25, 1.25, 1.25}};
  std::string f32, f64;
  for (const auto& r : rows) {
    const float narrow =
        static_cast<float>(std::isfinite(r.word) && std::fabs(r.word) > 3.4e38 ? std::copysign(inf, r.word) : r.word);
    f32.append(reinterpret_cast<const char*>(&narrow), sizeof narrow);
    f64.append(reinterpret_cast<const char*>(&r.word), sizeof r.word);
  }
  write_bytes(dir + "words.f32", f32);
  write_bytes(dir + "words.f64", f64);
  make_with("cd '" + dir + "' && ffmpeg -nostdin -y -f f32le -ar 48000 -ac 1 -i words.f32 -c:a pcm_f32le f32.wav && " +
            "ffmpeg -nostdin -y -f f64le -ar 48000 -ac 1 -i words.f64 -c:a pcm_f64le f64.wav");
  for (const char* name : {"f32.wav", "f64.wav"}) {
    const bool single = name == std::string("f32.wav");
    auto played = plenvor::assets::decode_to_play(dir + name);
    ASSERT_TRUE(played) << played.error().message;
    const Decoded kept = decoded_ok(dir + name);
    ASSERT_EQ(played->channels.size(), 1u) << name;
    ASSERT_EQ(played->channels[0].size(), std::size(rows)) << name;
    ASSERT_EQ(kept.channels[0].size(), std::size(rows)) << name;
    for (size_t i = 0; i < std::size(rows); ++i) {
      const double word = rows[i].word;
      EXPECT_EQ(played->channels[0][i], static_cast<float>(single ? rows[i].read32 : rows[i].read64))
          << name << " word " << word;
      const float as_is = static_cast<float>(std::isfinite(word) && std::fabs(word) > largest
                                                 ? (single ? std::copysign(inf, word) : std::copysign(largest, word))
                                                 : word);
      if (std::isnan(word)) EXPECT_TRUE(std::isnan(kept.channels[0][i])) << name;
      else EXPECT_EQ(kept.channels[0][i], as_is) << name << " word " << word;
    }
  }
}

// Devices never end and a pipe without a writer never delivers: neither is read, and asking
// returns at once.
TEST(Decode, ReadsOnlyRegularFiles) {
  const std::string dir = scratch_dir();
  fs::create_symlink("/dev/zero", dir + "zero.flac");
  fs::create_symlink("/dev/urandom", dir + "random.mp3");
  make_with("mkfifo '" + dir + "pipe.wav'");
  for (const char* name : {"zero.flac", "random.mp3", "pipe.wav"}) {
    const auto result = decode(dir + name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error().message, "cannot open " + dir + name + ": not a regular file");
  }
}

struct Refusal {
  const char* name;
  const char* expected_prefix;
};

TEST(Decode, RefusesWhatItCannotRead) {
  const std::string dir = scratch_dir();
  make_with("cd '" + dir + "' && sox -n -r 48000 -c 1 -b 16 src.wav synth 0.2 sine 440");
  write_bytes(dir + "empty.wav", "");
  write_bytes(dir + "empty.flac", "");
  write_bytes(dir + "text.wav", "This is not audio at all, just a note someone saved with the wrong name.\n");
  write_bytes(dir + "no_frames.wav", claiming_wav(0, 0));
  write_bytes(dir + "truncated.wav", read_bytes(dir + "src.wav").substr(0, 20));
  write_bytes(dir + "truncated.flac", "fLaC\0\0\0\x22\x10\x00");
  fs::create_directories(dir + "folder.wav");
  make_with(
      "cd '" + dir + "' && sox src.wav sun.au && ffmpeg -nostdin -y -i src.wav -c:a libopus opus.ogg " +
      "-c:a libopus opus.mkv -c:a libmp3lame mp3_in.wav -c:a wavpack wavpack.wv -c:a ac3 raw.ac3 " +
      "-c:a adpcm_ima_qt ima4.aiff && ffmpeg -nostdin -y -f lavfi -i testsrc=size=64x64:rate=10 -t 0.3 " +
      "-c:v mpeg4 video_only.mkv");

  const Refusal table[] = {
      {"missing.wav", "cannot open "},
      {"folder.wav", "cannot open "},
      {"empty.wav", "unsupported audio file: "},
      {"empty.flac", "unsupported audio file: "},
      {"text.wav", "unsupported audio file: "},
      {"truncated.wav", "unsupported audio file: "},
      {"truncated.flac", "unsupported audio file: "},
      {"no_frames.wav", "file decoded to zero samples"},
      {"opus.ogg", "no decoder: "},
      {"opus.mkv", "no decoder: "},
      {"mp3_in.wav", "no decoder: "},
      {"ima4.aiff", "no decoder: "},
      {"wavpack.wv", "unsupported audio file: "},
      {"sun.au", "unsupported audio file: "},
      {"raw.ac3", "unsupported audio file: "},
      {"video_only.mkv", "no audio track in file"},
  };
  for (const Refusal& r : table) {
    SCOPED_TRACE(r.name);
    const std::string path = dir + r.name;
    const auto result = decode(path);
    ASSERT_FALSE(result.ok());
    const std::string& message = result.error().message;
    EXPECT_EQ(message.rfind(r.expected_prefix, 0), 0u) << message;
    if (std::string(r.expected_prefix) == "cannot open ") {
      EXPECT_EQ(message.rfind("cannot open " + path + ": ", 0), 0u) << message;
    }
  }
}

}  // namespace
}  // namespace plenvor::assets
