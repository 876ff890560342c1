// The pitch-shifting bundles as plenvor-host renders them: a voice moved up or down carries no DC.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::run;

// The mean of both channels over the last second of two seconds of a 230 Hz sine at 0.3 through the
// row with the given settings.
double mean_after_a_second(const std::string& row, const std::string& params) {
  Audio in;
  in.rate = 48000;
  in.channels.assign(2, plenvor::test::sine(230.0, 48000, 2 * 48000, 0.3));
  const std::string wav_in = plenvor::test::scratch_file("shift", "in.wav");
  const std::string wav_out = plenvor::test::scratch_file("shift", "out.wav");
  EXPECT_TRUE(plenvor::host::write_wav(wav_in, in).ok());
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path(row) + " --in " +
                              wav_in + " --out " + wav_out + " --tail 0 " + params;
  EXPECT_EQ(run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(wav_out);
  EXPECT_TRUE(read) << read.error().message;
  if (!read || read->frames() != 2 * 48000) return NAN;
  double sum = 0.0;
  for (const auto& ch : read->channels)
    for (size_t i = 48000; i < 2 * 48000; ++i) sum += ch[i];
  return sum / (2.0 * 48000.0);
}

TEST(PitchShiftBundles, AShiftedVoiceCarriesNoDc) {
  struct Case {
    const char* row;
    const char* params;
  };
  const Case cases[] = {
      {"voice", "--param pitch=12"},
      {"voice", "--param pitch=7"},
      {"voice", "--param pitch=-12"},
      {"voice", "--param pitch=0"},
      {"tune", "--param transpose=12"},
      {"tune", "--param transpose=-5"},
      {"tune", ""},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(mean_after_a_second(c.row, c.params), 0.0, 0.003) << c.row << " " << c.params;
}

}  // namespace
