// plenvor-host render and levels on awkward files: rates outside what plug-ins run at, a
// sidechain at another rate, pipes and devices, more than two channels, samples that are not numbers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;
using plenvor::host::write_wav;
using plenvor::test::bundle_path;
using plenvor::test::run;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("host_render", name); }

// Takes its length in frames, not seconds, so tests can match durations at different rates
// exactly. All channels carry the same sine, with a peak of 0.25.
Audio tone(uint32_t rate, size_t channels, size_t frames) {
  Audio a;
  a.rate = rate;
  a.channels.assign(channels, std::vector<float>(frames));
  for (size_t c = 0; c < channels; ++c)
    for (size_t i = 0; i < frames; ++i) a.channels[c][i] = 0.25f * static_cast<float>(std::sin(0.05 * i));
  return a;
}

// A 16-bit PCM WAV file written byte by byte, so that its header may name any rate.
void write_pcm_wav(const std::string& path, uint32_t rate, uint16_t channels, uint32_t frames) {
  std::ofstream f(path, std::ios::binary);
  // Numbers go out in the machine's own byte order, which matches WAV's on a little-endian
  // machine.
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = frames * channels * 2u;
  f << "RIFF";
  // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk and 8 of data
  // header make 36, plus the samples.
  u32(36 + data);
  f << "WAVEfmt ";
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  // Bytes per second have to fit 32 bits: at 2000000000 Hz mono this is 4000000000, just under the
  // limit of 4294967295.
  u32(rate * channels * 2u);
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f << "data";
  u32(data);
  // The values climb by 37 and wrap at 65536, which gives a sawtooth that is far from silent.
  for (uint32_t i = 0; i < frames * channels; ++i) u16(static_cast<uint16_t>(i * 37));
}

// "2>&1" brings the host's messages into the captured output. Each call overwrites the same
// out.wav.
plenvor::test::Output render(const std::string& options) {
  return run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("gate") + " --out " + temp("out.wav") +
             " " + options + " 2>&1");
}

TEST(HostRender, HeaderRatesGoThroughTheRateLimit) {
  struct Case {
    uint32_t rate;
    bool accepted;
  };
  // 4194304 is the highest rate taken, so the pair around it pins the limit to the exact hertz.
  const Case cases[] = {{8000, true}, {4194304, true}, {4194305, false}, {2000000000, false}};
  for (const auto& c : cases) {
    const std::string in = temp("in.wav");
    write_pcm_wav(in, c.rate, 1, 4800);
    auto o = render("--in " + in);
    if (c.accepted) {
      EXPECT_EQ(o.status, 0) << c.rate << ": " << o.out;
    } else {
      EXPECT_EQ(o.status, 1) << c.rate;
      EXPECT_NE(
          o.out.find("has a rate of " + std::to_string(c.rate) + " Hz; plug-ins run at 1 to 4194304 Hz"),
          std::string::npos)
          << o.out;
    }
  }
  // --rate overrides the header, within the same limits.
  const std::string in = temp("fast.wav");
  // The header's rate alone would be refused, so success with --rate 48000 shows that the option
  // replaces it before the check.
  write_pcm_wav(in, 5000000, 1, 4800);
  EXPECT_EQ(render("--in " + in + " --rate 48000").status, 0);
  // The message names --rate this time, since the bad value comes from the option and not from the
  // file.
  auto o = render("--in " + in + " --rate 5000000");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("--rate wants a whole number from 1 to 4194304"), std::string::npos) << o.out;
}

TEST(HostRender, SidechainAtAnotherRateIsRefused) {
  const std::string in = temp("in.wav"), sc = temp("sc.wav");
  ASSERT_TRUE(write_wav(in, tone(48000, 2, 4800)).ok());
  // Both files last 0.1 s, so the rate is the only thing that differs.
  ASSERT_TRUE(write_wav(sc, tone(44100, 2, 4410)).ok());
  auto o = render("--in " + in + " --sidechain " + sc);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(
      o.out.find(sc + " runs at 44100 Hz, the input at 48000 Hz: a sidechain must have the input's rate"),
      std::string::npos)
      << o.out;
  // With the rate equal, a mono sidechain beside a stereo input is accepted: channel counts need
  // not match.
  ASSERT_TRUE(write_wav(sc, tone(48000, 1, 4800)).ok());
  EXPECT_EQ(render("--in " + in + " --sidechain " + sc).status, 0);
}

TEST(HostRender, APipeOrDeviceIsRefusedInsteadOfWaitedFor) {
  // A pipe nobody writes into would never deliver a byte, and a device never ends.
  const std::string fifo = temp("in.fifo");
  // A pipe left by an earlier run would make mkfifo fail; when there is none, the failed removal
  // does no harm.
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& in : {fifo, std::string("/dev/zero")}) {
    auto o = render("--in " + in);
    EXPECT_EQ(o.status, 1) << in;
    EXPECT_NE(o.out.find(in + " is not a regular file (a pipe, device or socket): only regular files are read"),
              std::string::npos)
        << o.out;
  }
  // As a sidechain as well.
  const std::string in = temp("in.wav");
  // The main input is a good file here, so the refusal can only come from the sidechain.
  ASSERT_TRUE(write_wav(in, tone(48000, 2, 4800)).ok());
  EXPECT_EQ(render("--in " + in + " --sidechain " + fifo).status, 1);
  std::remove(fifo.c_str());
}

TEST(HostRender, MoreThanTwoChannelsSayWhichAreUsed) {
  const std::string in = temp("in.wav"), sc = temp("sc.wav");
  ASSERT_TRUE(write_wav(in, tone(48000, 6, 4800)).ok());
  ASSERT_TRUE(write_wav(sc, tone(48000, 3, 4800)).ok());
  // Both files have too many channels, so the note must appear once for each, with the path that
  // tells them apart.
  auto o = render("--in " + in + " --sidechain " + sc);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find(in + " has 6 channels; channels 1 and 2 are used"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(sc + " has 3 channels; channels 1 and 2 are used"), std::string::npos) << o.out;
  ASSERT_TRUE(write_wav(in, tone(48000, 2, 4800)).ok());
  o = render("--in " + in);
  // The word must be missing from the whole output, so an ordinary stereo input causes no note
  // about channels.
  EXPECT_EQ(o.out.find("channels"), std::string::npos) << o.out;
}

TEST(HostLevels, SamplesThatAreNotNumbersGiveAMessage) {
  const std::string path = temp("levels.wav");
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Audio a = tone(8000, 2, 6 * 8000);
    // Frame 30000, 3.75 s in, and only in the second channel, so looking at the first channel
    // alone would miss it.
    a.channels[1][8000 * 3 + 6000] = bad;  // in the measured half of a quiet segment
    ASSERT_TRUE(write_wav(path, a).ok());
    auto o = run(std::string(PLENVOR_HOST_EXE) + " levels " + path + " 2>&1");
    EXPECT_EQ(o.status, 1);
    // The fault must be told in words; a "nan" in the output would mean a level was worked out
    // from the bad sample and printed.
    EXPECT_EQ(o.out.find("nan"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("dBFS"), std::string::npos) << o.out;  // no level at all, "inf" or other
    EXPECT_NE(o.out.find("holds samples that are infinite or not a number"), std::string::npos) << o.out;
  }
}

}  // namespace
