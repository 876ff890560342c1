// The seven stand-alone rack effects as bundles, rendered by plenvor-host as a DAW drives them: each
// changes a tone as its kind should, and the pump ducks from a kick on its sidechain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;

constexpr uint32_t RATE = 48000;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("standalone_fx", name); }

Audio tone(double freq, double seconds, double amplitude) {
  Audio a;
  a.rate = RATE;
  a.channels.assign(2, plenvor::test::sine(freq, RATE, size_t(seconds * RATE), amplitude));
  return a;
}

// A kick every half second: a decaying 60 Hz burst of 100 ms.
Audio kicks(double seconds) {
  Audio a;
  a.rate = RATE;
  a.channels.assign(2, std::vector<float>(size_t(seconds * RATE)));
  for (size_t i = 0; i < a.frames(); ++i) {
    const size_t k = i % (RATE / 2);
    const float v = k < 4800 ? float(0.9 * std::sin(2 * M_PI * 60 * k / RATE) * std::exp(-double(k) / 1500.0)) : 0.0f;
    a.channels[0][i] = a.channels[1][i] = v;
  }
  return a;
}

// Renders `in` through the bundle of `row` with the options; the output's left channel.
std::vector<float> render(const std::string& row, const Audio& in, const std::string& options,
                          const Audio* key = nullptr) {
  const std::string in_path = temp(row + "_in.wav"), sc_path = temp(row + "_sc.wav"), out = temp(row + "_out.wav");
  EXPECT_TRUE(plenvor::host::write_wav(in_path, in).ok());
  std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path(row) + " --in " + in_path +
                        " --out " + out + " --tail 0 " + options;
  if (key) {
    EXPECT_TRUE(plenvor::host::write_wav(sc_path, *key).ok());
    command += " --sidechain " + sc_path;
  }
  EXPECT_EQ(plenvor::test::run(command).status, 0) << command;
  auto read = plenvor::host::read_wav(out);
  EXPECT_TRUE(read) << read.error().message;
  return read ? read->channels[0] : std::vector<float>{};
}

double level_db(const std::vector<float>& x, size_t from, size_t n) {
  double e = 0.0;
  for (size_t i = from; i < from + n && i < x.size(); ++i) e += double(x[i]) * x[i];
  return 10.0 * std::log10(e / double(n) + 1e-30);
}

// Every bundle renders a second of a tone to a second of finite sound that is not the input.
TEST(StandaloneFxBundles, EachRendersAToneAndChangesIt) {
  const Audio in = tone(440, 1.0, 0.5);
  for (const char* row : {"ott", "pump", "gater", "shimmer", "shifter", "autowah", "distortion"}) {
    const auto out = render(row, in, "--tempo 120");
    ASSERT_EQ(out.size(), in.frames()) << row;
    EXPECT_TRUE(plenvor::test::all_finite(out)) << row;
    EXPECT_NE(out, in.channels[0]) << row;
    EXPECT_GT(level_db(out, 0, out.size()), -40.0) << row;
  }
}

// With a kick on its sidechain, the external sidechain on and trigger 1, the pump ducks the tone
// just after each kick; with trigger 0 it pumps on the beat and leaves those moments alone.
TEST(StandaloneFxBundles, PumpDucksFromTheSidechainKick) {
  const Audio in = tone(500, 2.0, 0.5), key = kicks(2.0);
  // Kicks at 0.25 s past each half second: off the 120 BPM beat, where tempo mode is back at full level.
  Audio late = key;
  for (auto& ch : late.channels) std::rotate(ch.rbegin(), ch.rbegin() + RATE / 4, ch.rend());
  const auto keyed = render("pump", in, "--tempo 120 --param sc_external=1 --param trigger=1", &late);
  const auto tempo = render("pump", in, "--tempo 120 --param sc_external=1 --param trigger=0", &late);
  // 20 to 60 ms after the kick at 1.25 s.
  const size_t at = size_t(1.27 * RATE), n = RATE / 25;
  EXPECT_LT(level_db(keyed, at, n), level_db(tempo, at, n) - 6.0);
}

}  // namespace
