// The dynamics bundles driven by plenvor-host as a DAW drives them, with the gain measured on the
// files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::run;

constexpr uint32_t RATE = 48000;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("dynamics", name); }

// Two seconds of a Nyquist-rate square: every sample has magnitude `amplitude`, so a peak detector
// sees a steady level, and the whole signal lies in the top band of every split.
Audio steady(float amplitude) {
  Audio a;
  a.rate = RATE;
  a.channels.assign(2, std::vector<float>(2 * RATE));
  for (auto& ch : a.channels)
    for (size_t i = 0; i < ch.size(); ++i) ch[i] = i % 2 ? -amplitude : amplitude;
  return a;
}

// Level change in dB over the last half second, input to output.
double settled_change_db(const std::string& row, float amplitude, const std::string& options,
                         const Audio* key = nullptr) {
  const std::string in = temp("in.wav"), sc = temp("sc.wav"), out = temp("out.wav");
  EXPECT_TRUE(plenvor::host::write_wav(in, steady(amplitude)).ok());
  std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path(row) + " --in " + in +
                        " --out " + out + " --tail 0 " + options;
  if (key) {
    EXPECT_TRUE(plenvor::host::write_wav(sc, *key).ok());
    command += " --sidechain " + sc;
  }
  EXPECT_EQ(run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(out);
  EXPECT_TRUE(read) << read.error().message;
  Audio result = read ? std::move(*read) : Audio{};
  if (result.frames() != 2 * RATE) {
    ADD_FAILURE() << "rendered " << result.frames() << " frames";
    return 0.0;
  }
  double sum = 0.0;
  for (const auto& ch : result.channels)
    for (size_t i = result.frames() - RATE / 2; i < result.frames(); ++i) sum += double(ch[i]) * ch[i];
  return 10.0 * std::log10(sum / double(result.channels.size() * RATE / 2)) - 20.0 * std::log10(amplitude);
}

TEST(DynamicsBundles, RenderWithTheirParameters) {
  struct Case {
    const char* row;
    std::string options;
    double want_db;
  };
  // -6 dBFS in: 12 dB over the compressor's default threshold gives 8 dB at ratio 3; 34 dB over
  // the de-esser's threshold hits its amount; 24 dB over the high band's threshold at ratio 4 is 18.
  const Case cases[] = {
      {"compressor", "", -8.0},
      {"compressor", "--param range_db=3", -3.0},
      {"compressor", "--param mix=0 --param makeup_db=12", 0.0},
      {"deesser", "--param threshold_db=-40 --param amount_db=12", -12.0},
      {"deesser", "--param threshold_db=-40 --param amount_db=0", 0.0},
      {"multiband", "--param high_threshold_db=-30 --param high_ratio=4", -18.0},
      {"multiband", "--param high_ratio=1 --param high_gain_db=6", 6.0},
      // 4 dB over the bus compressor's -10 dB threshold: 3 dB at ratio 4. Its stepped controls
      // snap on the way in: 6 is nearer 4 than 10 in log distance, 7 nearer 10.
      {"buscomp", "", -3.0},
      {"buscomp", "--param ratio=6", -3.0},
      {"buscomp", "--param ratio=7", -3.6},
      {"buscomp", "--param mix=0 --param makeup_db=12", 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(settled_change_db(c.row, 0.5f, c.options), c.want_db, 0.02) << c.row << " " << c.options;
}

TEST(DynamicsBundles, CompressorDucksUnderTheSidechainKey) {
  Audio key = steady(1.0f);
  const std::string duck = "--param threshold_db=-40 --param ratio=20 --param range_db=6";
  EXPECT_NEAR(settled_change_db("compressor", 0.001f, duck + " --param sc_external=1", &key), -6.0, 0.02);
  EXPECT_NEAR(settled_change_db("compressor", 0.001f, duck, &key), 0.0, 0.02);  // sidechain switched off
}

// The FET's ratio and all switch snap on the way in: renders with snapped-to values are identical.
TEST(DynamicsBundles, FetSteppedControlsSnapThroughTheHost) {
  struct Case {
    std::string asked, used;
  };
  const Case cases[] = {{"--param ratio=6", "--param ratio=8"},
                        {"--param ratio=15", "--param ratio=12"},
                        {"--param all=0.5", "--param all=1"},
                        {"--param all=0.49", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(settled_change_db("fet", 0.5f, c.asked), settled_change_db("fet", 0.5f, c.used)) << c.asked;
  EXPECT_NE(settled_change_db("fet", 0.5f, "--param ratio=20"), settled_change_db("fet", 0.5f, ""));
}

// The clipper reports its 48 frames of latency to the host; the compressors report none.
TEST(DynamicsBundles, LatencyReportedToTheHost) {
  for (auto [row, frames] : {std::pair{"clipper", 48}, {"fet", 0}, {"opto", 0}, {"buscomp", 0}}) {
    const auto o = run(std::string(PLENVOR_HOST_EXE) + " info " + bundle_path(row));
    ASSERT_EQ(o.status, 0) << row;
    EXPECT_EQ(nlohmann::json::parse(o.out).at("latency"), frames) << row;
  }
}

}  // namespace
