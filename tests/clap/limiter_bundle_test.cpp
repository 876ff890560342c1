// The built limiter bundle as a host sees it: the latency it reports, the delay it really has at
// several rates, and the ceiling it holds, through plenvor-host.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::run;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("limiter", name); }

// Writes the input to a scratch file, runs the host on it and reads the result back. Failures here
// are non-fatal and end in an empty Audio, so callers must check something that an empty result
// fails, such as the frame count or a minimum peak.
Audio render(const Audio& in, const std::string& options) {
  const std::string in_path = temp("in.wav"), out_path = temp("out.wav");
  EXPECT_TRUE(plenvor::host::write_wav(in_path, in).ok());
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("limiter") + " --in " +
                              in_path + " --out " + out_path + " " + options;
  EXPECT_EQ(run(command).status, 0) << command;
  auto out = plenvor::host::read_wav(out_path);
  EXPECT_TRUE(out) << out.error().message;
  return out ? std::move(*out) : Audio{};
}

TEST(LimiterBundle, ReportsItsLookAheadAsLatency) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " info " + bundle_path("limiter"));
  ASSERT_EQ(o.status, 0) << o.out;
  const auto j = nlohmann::json::parse(o.out);
  // 240 frames at 48 kHz are 5 ms.
  EXPECT_EQ(j["latency"], 240);  // activated at 48 kHz
  ASSERT_EQ(j["params"].size(), 3u);
  EXPECT_EQ(j["params"][1]["text"], "-1.0 dB");
}

// An impulse comes out exactly the reported latency late at each rate, whatever the block size.
TEST(LimiterBundle, ImpulseIsDelayedByExactlyTheLatency) {
  struct Case {
    uint32_t rate, latency;
    const char* options;
  };
  // The same 5 ms at each rate: 44100 Hz gives 220.5 frames, which has to come out as the whole
  // number 220.
  for (auto c : {Case{48000, 240, "--block 64"}, Case{44100, 220, "--block 1000"}, Case{96000, 480, ""}}) {
    Audio in;
    in.rate = c.rate;
    in.channels.assign(2, std::vector<float>(c.rate / 2, 0.0f));
    // Opposite signs on the two channels would show them swapped or summed; 0.5 is exact in
    // binary, so the comparison below needs no tolerance.
    in.channels[0][1000] = 0.5f;
    in.channels[1][1000] = -0.5f;
    const Audio out = render(in, c.options);
    ASSERT_EQ(out.frames(), in.frames()) << c.rate;
    for (size_t i = 0; i < out.frames(); ++i) {
      const float want = i == 1000 + c.latency ? 0.5f : 0.0f;
      ASSERT_EQ(out.channels[0][i], want) << c.rate << " frame " << i;
      ASSERT_EQ(out.channels[1][i], -want) << c.rate << " frame " << i;
    }
  }
}

TEST(LimiterBundle, HoldsTheCeilingOnLoudInput) {
  Audio in;
  in.rate = 48000;
  in.channels.assign(2, std::vector<float>(48000));
  for (size_t i = 0; i < in.frames(); ++i) {
    // A quarter of the sample rate, 45 degrees off: every sample is about 0.707 in size while the
    // wave between them reaches 1.0.
    in.channels[0][i] = static_cast<float>(std::sin(M_PI / 2 * double(i) + M_PI / 4));
    // A full-scale square wave that flips every 100 frames, starting at -1.
    in.channels[1][i] = (i / 100) % 2 ? 1.0f : -1.0f;
  }
  const Audio out = render(in, "--param gain_db=12 --param ceiling_db=-3");
  float largest = 0.0f;
  for (const auto& ch : out.channels)
    for (float v : ch) largest = std::max(largest, std::fabs(v));
  // -3 dB is about 0.7079, with no tolerance above it.
  EXPECT_LE(largest, std::pow(10.0f, -3.0f / 20.0f));
  // At most about 0.1 dB under the ceiling, so silence or too much reduction fails too.
  EXPECT_GT(largest, 0.7f);
}

}  // namespace
