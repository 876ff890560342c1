// The built gate bundle driven by plenvor-host exactly as a DAW drives it (dlopen, entry,
// factory, create, init, activate, processing on an audio thread, deactivate, destroy), with
// levels measured on the files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "host/wav.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

using plenvor::host::Audio;
using plenvor::test::bundle_path;
using plenvor::test::run;

constexpr uint32_t RATE = 48000;
constexpr size_t SECOND = RATE;

std::string temp(const std::string& name) { return plenvor::test::scratch_file("gate", name); }

// Six seconds: a 440 Hz tone at -6 dBFS peak in seconds 0, 2 and 4; noise of -50 dBFS RMS
// throughout.
Audio bursts() {
  Audio a;
  a.rate = RATE;
  a.channels.assign(2, std::vector<float>(6 * SECOND));
  // The fixed seed makes every call produce identical samples. change_db relies on that, since its
  // reference comes from a separate call to the one whose result render writes for the host.
  std::mt19937 rng(7);
  // Uniform noise between -w and w has an RMS of w / sqrt(3), so the width is sqrt(3) times the
  // wanted RMS: 10^(-50/20) is about 0.00316, which gives about 0.00548.
  const float width = static_cast<float>(std::sqrt(3.0) * std::pow(10.0, -50.0 / 20.0));
  std::uniform_real_distribution<float> noise(-width, width);
  const std::vector<float> tone = plenvor::test::sine(440.0, RATE, 6 * SECOND, 0.5);
  for (size_t i = 0; i < 6 * SECOND; ++i) {
    // Integer division gives the second: frame 47999 is in second 0 and loud, frame 48000 is in
    // second 1 and quiet.
    const bool loud = (i / SECOND) % 2 == 0;
    for (auto& ch : a.channels) ch[i] = (loud ? tone[i] : 0.0f) + noise(rng);
  }
  return a;
}

Audio tone_everywhere() {
  Audio a;
  a.rate = RATE;
  a.channels.assign(1, plenvor::test::sine(440.0, RATE, 6 * SECOND, 0.5));
  return a;
}

double rms_db(const Audio& a, size_t from, size_t to) {
  double sum = 0;
  for (const auto& ch : a.channels)
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(ch[i]) * ch[i];
  // Ten times the log of the mean square is the RMS level in dB. All channels share one mean, and
  // `to` must exceed `from` because the frame count is part of the divisor.
  return 10.0 * std::log10(sum / static_cast<double>((to - from) * a.channels.size()));
}

// Renders the bursts; answers the output.
Audio render(const std::string& options, const Audio* sidechain = nullptr) {
  const std::string in = temp("in.wav"), sc = temp("sc.wav"), out = temp("out.wav");
  EXPECT_TRUE(plenvor::host::write_wav(in, bursts()).ok());
  std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("gate") + " --in " + in +
                        " --out " + out + " " + options;
  if (sidechain) {
    EXPECT_TRUE(plenvor::host::write_wav(sc, *sidechain).ok());
    command += " --sidechain " + sc;
  }
  auto o = run(command);
  EXPECT_EQ(o.status, 0) << command;
  auto read = plenvor::host::read_wav(out);
  EXPECT_TRUE(read) << read.error().message;
  // A fatal assertion cannot be used in a function that returns a value, so a failed read is only
  // recorded above and an empty Audio goes back, which then fails the frame count check in
  // change_db as well.
  Audio result = read ? std::move(*read) : Audio{};
  return result;
}

// Level change from input to output over frames [from, to).
double change_db(const Audio& out, size_t from, size_t to) {
  static const Audio in = bursts();
  EXPECT_EQ(out.frames(), in.frames());
  EXPECT_EQ(out.channels.size(), 2u);
  EXPECT_EQ(out.rate, RATE);
  return rms_db(out, from, to) - rms_db(in, from, to);
}

// The loud seconds whole, and the quiet ones in their last 100 ms, after hold and release.
struct Levels {
  double loud_change_db = 0, quiet_change_db = 0;
};
Levels measure(const Audio& out) {
  Levels l;
  // Each second adds a third of its change, so the result is the mean of three dB values.
  for (size_t s : {0, 2, 4}) l.loud_change_db += change_db(out, s * SECOND, (s + 1) * SECOND) / 3;
  // Here s marks the end of a quiet second: for 2 the window is frames 91200 to 96000.
  for (size_t s : {2, 4, 6}) l.quiet_change_db += change_db(out, s * SECOND - SECOND / 10, s * SECOND) / 3;
  return l;
}

TEST(GateBundle, ClosesOnTheNoiseFloorByItsRange) {
  // The threshold lies between the noise, whose peaks reach about -45 dBFS, and the tone at -6
  // dBFS, so only the tone can open the gate.
  auto l = measure(render("--param threshold_db=-30"));
  EXPECT_NEAR(l.loud_change_db, 0.0, 0.05);
  EXPECT_NEAR(l.quiet_change_db, -40.0, 1.0);  // the default range
  l = measure(render("--param threshold_db=-30 --param range_db=-20"));
  EXPECT_NEAR(l.quiet_change_db, -20.0, 0.5);
  // A threshold above the tone closes the gate on everything once the first release is over.
  Audio closed = render("--param threshold_db=-3 --param range_db=-20");
  // The window covers loud and quiet seconds alike, because the same reduction is expected on
  // both.
  EXPECT_NEAR(change_db(closed, 2 * SECOND, 5 * SECOND), -20.0, 0.05);
}

TEST(GateBundle, TheResultDoesNotDependOnTheHostsBlockSize) {
  Audio a = render("--param threshold_db=-30 --block 64");
  // The 288000 frames divide evenly by 64 and 1000 but not by 4096, which leaves 1280 over.
  for (const char* block : {"--block 1000", "--block 4096"}) {
    Audio b = render(std::string("--param threshold_db=-30 ") + block);
    ASSERT_EQ(a.frames(), b.frames());
    double worst = 0;
    for (size_t c = 0; c < 2; ++c)
      for (size_t i = 0; i < a.frames(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(a.channels[c][i] - b.channels[c][i])));
    // Exact equality is intended: a tolerance would hide state that is updated per block instead
    // of per frame.
    EXPECT_EQ(worst, 0.0) << block;
  }
}

TEST(GateBundle, TheSidechainKeysTheGateOnlyWhenSwitchedOn) {
  Audio key = tone_everywhere();
  auto l = measure(render("--param threshold_db=-30 --param sc_external=1", &key));
  EXPECT_NEAR(l.quiet_change_db, 0.0, 0.05);  // the key holds the gate open
  // The same key is connected but sc_external keeps its default, so the gate must follow its own
  // input and close again.
  l = measure(render("--param threshold_db=-30", &key));
  EXPECT_NEAR(l.quiet_change_db, -40.0, 1.0);
}

TEST(GateBundle, HostRefusesBadRequests) {
  const std::string host = std::string(PLENVOR_HOST_EXE) + " ";
  const std::string in = temp("in.wav");
  ASSERT_TRUE(plenvor::host::write_wav(in, tone_everywhere()).ok());
  struct Case {
    std::string args;
    int status;
  };
  // Only the row that leaves out --out expects 2. The others name what they need but carry a value
  // or path that cannot be used, and expect 1.
  const Case cases[] = {
      {"render " + bundle_path("gate") + " --in " + in, 2},
      {"render " + bundle_path("gate") + " --in /nonexistent.wav --out " + temp("x.wav"), 1},
      {"render " + bundle_path("gate") + " --in " + in + " --out " + temp("x.wav") + " --param threshold_db",
       1},
      {"render " + bundle_path("gate") + " --in " + in + " --out " + temp("x.wav") + " --param x=nan", 1},
      {"render " + bundle_path("gate") + " --in " + in + " --out " + temp("x.wav") + " --block 0", 1},
      {"render " + bundle_path("gate") + " --in " + in + " --out /nonexistent/dir/x.wav", 1},
      {"bench " + bundle_path("gate") + " --seconds -1", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(run(host + c.args + " 2>/dev/null").status, c.status) << c.args;
}

TEST(GateBundle, HostChecksParameterNamesWithThePlugin) {
  const std::string in = temp("in.wav");
  ASSERT_TRUE(plenvor::host::write_wav(in, tone_everywhere()).ok());
  // Standard error is folded into the captured output so that the message can be searched for. The
  // name is a prefix of threshold_db, so a partial match must not be accepted.
  auto o = run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("gate") + " --in " + in + " --out " +
               temp("x.wav") + " --param threshold=-30 2>&1");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("the plug-in has no parameter 'threshold'"), std::string::npos) << o.out;
}

TEST(GateBundle, BenchReportsNanosecondsPerFrame) {
  auto o = run(std::string(PLENVOR_HOST_EXE) + " bench " + bundle_path("gate") + " --seconds 0.2");
  ASSERT_EQ(o.status, 0);
  auto at = o.out.find("\"ns_per_frame\": ");
  ASSERT_NE(at, std::string::npos) << o.out;
  // 16 is the length of the searched text, quotes, colon and space included. stod stops at the
  // first character that is not part of the number, so whatever follows does no harm.
  double ns = std::stod(o.out.substr(at + 16));
  EXPECT_GT(ns, 0.0);
  // A loose upper bound: at 48 kHz one frame lasts about 20833 ns.
  EXPECT_LT(ns, 10000.0);
}

}  // namespace
